// The Linux counterpart of the worked example of the argument vector made from a
// configuration: the class path is joined with ":".
#include "JvmLauncher.h"

#include <gtest/gtest.h>

#include "CfgFile.h"
#include "SysInfo.h"

namespace {

using Section = CfgFile::SectionName;
using Property = CfgFile::PropertyName;

// A launcher at /opt/hello/bin/Hello started with "one two".
TEST(LinuxJvmInitFromConfigFile, HelloExampleElementForElement) {
    CfgFile config;
    config
        .setPropertyValue(Section::Application, Property::classPath,
                          {L"/opt/hello/lib/app/a.jar", L"/opt/hello/lib/app/b.jar"})
        .setPropertyValue(Section::Application, Property::mainClass, {L"hello.Main"})
        .setPropertyValue(Section::JavaOptions, Property::javaOptions, {L"-Xmx512m", L"-Dx=1"})
        .setPropertyValue(Section::ArgOptions, Property::arguments, {L"one", L"two"});
    const WideString P = L"/opt/hello/bin/Hello";
    Jvm jvm;
    jvm.appendArgument(P).initFromConfigFile(config, P);
    const StringArray expected{P,
                               L"-classpath",
                               L"/opt/hello/lib/app/a.jar:/opt/hello/lib/app/b.jar",
                               L"-Xmx512m",
                               L"-Dx=1",
                               L"-Dtarvik.app-path=" + P,
                               L"hello.Main",
                               L"one",
                               L"two"};
    EXPECT_EQ(jvm.arguments(), expected);
}

} // namespace
