// The Windows worked example of the argument vector made from a configuration.
#include "JvmLauncher.h"

#include <gtest/gtest.h>

#include "CfgFile.h"
#include "SysInfo.h"

namespace {

using Section = CfgFile::SectionName;
using Property = CfgFile::PropertyName;

// A launcher at C:\Apps\Hello\Hello.exe started with "one two".
TEST(WinJvmInitFromConfigFile, HelloExampleElementForElement) {
    // The configuration is built in memory, so the test covers only the step from properties to
    // arguments, without reading a file.
    CfgFile config;
    config
        .setPropertyValue(Section::Application, Property::classPath,
                          {L"C:\\Apps\\Hello\\app\\a.jar", L"C:\\Apps\\Hello\\app\\b.jar"})
        .setPropertyValue(Section::Application, Property::mainClass, {L"hello.Main"})
        .setPropertyValue(Section::JavaOptions, Property::javaOptions, {L"-Xmx512m", L"-Dx=1"})
        .setPropertyValue(Section::ArgOptions, Property::arguments, {L"one", L"two"});
    const WideString P = L"C:\\Apps\\Hello\\Hello.exe";
    Jvm jvm;
    // The launcher path is used twice: as element 0, the program name, and as the value of
    // -Dtarvik.app-path.
    jvm.appendArgument(P).initFromConfigFile(config, P);
    // Both class path entries share one element, joined by ";". The options must stand before the
    // main class, since the Java launcher hands everything after it to the application.
    const StringArray expected{P,
                               L"-classpath",
                               L"C:\\Apps\\Hello\\app\\a.jar;C:\\Apps\\Hello\\app\\b.jar",
                               L"-Xmx512m",
                               L"-Dx=1",
                               L"-Dtarvik.app-path=" + P,
                               L"hello.Main",
                               L"one",
                               L"two"};
    EXPECT_EQ(jvm.arguments(), expected);
}

} // namespace
