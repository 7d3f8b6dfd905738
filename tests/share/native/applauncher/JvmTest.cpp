// Tests of the JVM launch description: the argument vector made from a
// configuration, the splash check and the environment pairs.
#include "JvmLauncher.h"

#include <gtest/gtest.h>

#include "CfgFile.h"
#include "EnvGuard.h"
#include "ErrorHandling.h"
#include "FileUtils.h"
#include "LogCapture.h"
#include "PlatformFacts.h"
#include "SysInfo.h"
#include "TestFiles.h"

namespace {

using Section = CfgFile::SectionName;
using Property = CfgFile::PropertyName;

// The path of the running test program serves as the launcher path. It is looked up once, and the
// reference stays valid because the string is static.
const WideString& launcherPath() {
    static const WideString path = SysInfo::executablePath();
    return path;
}

// Expected in each vector that initFromConfigFile makes, after the Java options and before the
// main module, class or JAR.
WideString appPathOption() {
    return L"-Dtarvik.app-path=" + launcherPath();
}

// The vector a launcher makes: its own path first, then the configuration's part.
StringArray argumentsFor(const CfgFile& config) {
    Jvm jvm;
    jvm.appendArgument(launcherPath());
    // Comparing addresses checks that the call returns the same object, which chained calls rely
    // on.
    EXPECT_EQ(&jvm.initFromConfigFile(config, launcherPath()), &jvm);
    // The vector is returned by value, so it outlives the local jvm.
    return jvm.arguments();
}

TEST(JvmInitFromConfigFile, EmptyConfigurationGivesTheLauncherAndTheAppPath) {
    EXPECT_EQ(argumentsFor(CfgFile()), (StringArray{launcherPath(), appPathOption()}));
}

struct ShapeCase {
    const char* label;
    CfgFile config;
    StringArray expected;
};

std::vector<ShapeCase> shapes() {
    const WideString P = launcherPath();
    std::vector<ShapeCase> cases;

    CfgFile classPathApp;
    classPathApp.setPropertyValue(Section::Application, Property::classPath, {L"app/a.jar"})
        .setPropertyValue(Section::Application, Property::mainClass, {L"hello.Main"})
        .setPropertyValue(Section::JavaOptions, Property::javaOptions, {L"-Xmx1g"})
        .setPropertyValue(Section::ArgOptions, Property::arguments, {L"one"});
    // Shows the basic order: class path, Java options, app path option, main class, application
    // arguments. Whatever follows the main class belongs to the application, so the JVM's options
    // have to come before it.
    cases.push_back(
        {"class-path application",
         classPathApp,
         {P, L"-classpath", L"app/a.jar", L"-Xmx1g", appPathOption(), L"hello.Main", L"one"}});

    CfgFile mainJar;
    mainJar
        .setPropertyValue(Section::Application, Property::mainJar, {L"app/old.jar", L"app/x.jar"})
        .setPropertyValue(Section::Application, Property::classPath, {L"lib/dep.jar"});
    cases.push_back({"main JAR",
                     mainJar,
                     {P, L"-classpath", L"lib/dep.jar", appPathOption(), L"-jar", L"app/x.jar"}});

    CfgFile modular;
    // Each module path value gets a --module-path option of its own, whereas class path values are
    // joined into one.
    modular.setPropertyValue(Section::Application, Property::modulePath, {L"app/mods", L"lib/mods"})
        .setPropertyValue(Section::Application, Property::mainModule, {L"hello/hello.Main"})
        .setPropertyValue(Section::Application, Property::classPath, {L"cp.jar"})
        .setPropertyValue(Section::JavaOptions, Property::javaOptions, {L"-Da=1", L"-Db=2"})
        .setPropertyValue(Section::ArgOptions, Property::arguments, {L"x", L"", L"y z"});
    cases.push_back(
        {"modular application",
         modular,
         {P, L"--module-path", L"app/mods", L"--module-path", L"lib/mods", L"-classpath", L"cp.jar",
          L"-Da=1", L"-Db=2", appPathOption(), L"-m", L"hello/hello.Main", L"x", L"", L"y z"}});

    CfgFile allMainKinds;
    allMainKinds.setPropertyValue(Section::Application, Property::mainJar, {L"j.jar"})
        .setPropertyValue(Section::Application, Property::mainClass, {L"c.Main"})
        .setPropertyValue(Section::Application, Property::mainModule, {L"m/m.Main"});
    // The kinds do not exclude each other. With all three set, the module comes first, then the
    // class, then the JAR, whatever the order in which they were set.
    cases.push_back({"every main kind contributes",
                     allMainKinds,
                     {P, appPathOption(), L"-m", L"m/m.Main", L"c.Main", L"-jar", L"j.jar"}});

    CfgFile unread;
    // Each property here is known but sits in a section where it is not looked up, or is not used
    // for the vector at all. The result must equal that of an empty configuration.
    unread.setPropertyValue(Section::Application, Property::javaOptions, {L"-Dwrong=section"})
        .setPropertyValue(Section::Application, Property::memory, {L"512m"})
        .setPropertyValue(Section::AppCDSJavaOptions, Property::javaOptions, {L"-Xshare:auto"})
        .setPropertyValue(Section::JavaOptions, Property::arguments, {L"wrong"})
        .setPropertyValue(Section::ArgOptions, Property::javaOptions, {L"wrong"});
    cases.push_back({"other sections and properties are not read", unread, {P, appPathOption()}});

    CfgFile threePaths;
    threePaths.setPropertyValue(Section::Application, Property::classPath, {L"a", L"b", L"c"});
    // Taken from FileUtils because the separator differs between platforms, so the expected text
    // cannot be a fixed literal.
    const WideString& separator = FileUtils::pathListSeparator();
    cases.push_back(
        {"class path values joined",
         threePaths,
         {P, L"-classpath", L"a" + separator + L"b" + separator + L"c", appPathOption()}});
    return cases;
}

TEST(JvmInitFromConfigFile, ApplicationShapesGiveTheirArgumentVectors) {
    for (const ShapeCase& c : shapes()) {
        // The label names the failing shape, and EXPECT lets the remaining ones run.
        EXPECT_EQ(argumentsFor(c.config), c.expected) << c.label;
    }
}

// A launcher at /opt/hello/bin/Hello (C:\\opt\\hello\\bin\\Hello.exe) started with
// "one two": the class path is joined with the platform's list separator.
TEST(JvmInitFromConfigFile, HelloExampleElementForElement) {
    // The helper turns the path into the platform's own form, so one set of expectations serves
    // each system.
    const WideString jarA = test::platform::absolutePath(L"/opt/hello/lib/app/a.jar");
    const WideString jarB = test::platform::absolutePath(L"/opt/hello/lib/app/b.jar");
    CfgFile config;
    config.setPropertyValue(Section::Application, Property::classPath, {jarA, jarB})
        .setPropertyValue(Section::Application, Property::mainClass, {L"hello.Main"})
        .setPropertyValue(Section::JavaOptions, Property::javaOptions, {L"-Xmx512m", L"-Dx=1"})
        .setPropertyValue(Section::ArgOptions, Property::arguments, {L"one", L"two"});
    const WideString P =
        test::platform::absolutePath(L"/opt/hello/bin/Hello") + test::platform::executableSuffix;
    Jvm jvm;
    jvm.appendArgument(P).initFromConfigFile(config, P);
    // Written out in full, so a change in the order of the parts shows up here as well as in the
    // shape table.
    const StringArray expected{P,
                               L"-classpath",
                               jarA + test::platform::listSeparator + jarB,
                               L"-Xmx512m",
                               L"-Dx=1",
                               L"-Dtarvik.app-path=" + P,
                               L"hello.Main",
                               L"one",
                               L"two"};
    EXPECT_EQ(jvm.arguments(), expected);
}

// Arguments handed in take the place of the configured ones, as they stand,
// and where the configuration has none; the configuration stays unchanged.
TEST(JvmInitFromConfigFile, GivenArgumentsReplaceTheConfiguredOnes) {
    CfgFile config;
    config.setPropertyValue(Section::Application, Property::mainClass, {L"hello.Main"})
        .setPropertyValue(Section::ArgOptions, Property::arguments, {L"one", L"two"});
    // "$APPDIR" looks like a placeholder and "three words" contains a space. Both must come out
    // exactly as given, without expansion or splitting.
    const StringArray given{L"$APPDIR", L"three words"};
    Jvm jvm;
    jvm.appendArgument(launcherPath()).initFromConfigFile(config, launcherPath(), &given);
    EXPECT_EQ(jvm.arguments(), (StringArray{launcherPath(), appPathOption(), L"hello.Main",
                                            L"$APPDIR", L"three words"}));
    // The same configuration is used again without given arguments. Getting "one" and "two" back
    // shows that the replacement did not alter it.
    EXPECT_EQ(argumentsFor(config),
              (StringArray{launcherPath(), appPathOption(), L"hello.Main", L"one", L"two"}));

    CfgFile withoutArguments;
    withoutArguments.setPropertyValue(Section::Application, Property::mainClass, {L"hello.Main"});
    Jvm other;
    // No launcher path was appended to this object, so its vector starts with the app path option.
    // initFromConfigFile uses the path for that option but does not add it as the first element.
    other.initFromConfigFile(withoutArguments, launcherPath(), &given);
    EXPECT_EQ(other.arguments(),
              (StringArray{appPathOption(), L"hello.Main", L"$APPDIR", L"three words"}));
}

// Takes a list because a property can hold several values, which the test of the last value needs.
CfgFile withSplash(const StringArray& values) {
    CfgFile config;
    config.setPropertyValue(Section::Application, Property::splash, values);
    return config;
}

TEST(JvmInitFromConfigFile, ExistingSplashFileIsPassedOn) {
    // The directory has to live until the end of the test, because the splash file is looked up
    // while the arguments are being made.
    const test::TempDir dir;
    const WideString image = dir.write(L"splash.png", "png");
    test::LogCapture log;
    // The splash option comes directly after the launcher path, ahead of the app path option.
    EXPECT_EQ(argumentsFor(withSplash({image})),
              (StringArray{launcherPath(), L"-splash:" + image, appPathOption()}));
    EXPECT_TRUE(log.messages(L"WARNING").empty());
}

TEST(JvmInitFromConfigFile, SplashDirectoryCountsAsExisting) {
    const test::TempDir dir;
    // The check asks whether the path exists, not whether it is a regular file, so a directory is
    // passed on too.
    const WideString directory = dir.makeDirectory(L"images");
    EXPECT_EQ(argumentsFor(withSplash({directory})),
              (StringArray{launcherPath(), L"-splash:" + directory, appPathOption()}));
}

TEST(JvmInitFromConfigFile, MissingSplashFileIsDroppedWithAWarning) {
    const test::TempDir dir;
    const WideString missing = FileUtils::joinPath(dir.path(), L"missing.png");
    test::LogCapture log;
    // A missing splash image is no reason to stop: the option is left out and the other arguments
    // stay as they are.
    EXPECT_EQ(argumentsFor(withSplash({missing})), (StringArray{launcherPath(), appPathOption()}));
    const std::vector<WideString> warnings = log.messages(L"WARNING");
    // Fatal, because the next line reads element 0.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], L"Splash property ignored. File \"" + missing + L"\" not found");
    // messages() gives only the texts, so the function and file of the warning are looked up in
    // the full records.
    for (const auto& record : log.records()) {
        if (record.level == L"WARNING") {
            EXPECT_EQ(record.function, L"Jvm::initFromConfigFile");
            EXPECT_EQ(record.file, L"JvmLauncher.cpp");
        }
    }
}

TEST(JvmInitFromConfigFile, OnlyTheLastSplashValueCounts) {
    const test::TempDir dir;
    const WideString image = dir.write(L"splash.png", "png");
    const WideString missing = FileUtils::joinPath(dir.path(), L"missing.png");
    // The missing file comes first here and causes no harm, because only the last value is looked
    // at.
    EXPECT_EQ(argumentsFor(withSplash({missing, image})),
              (StringArray{launcherPath(), L"-splash:" + image, appPathOption()}));
    test::LogCapture log;
    // With the order reversed the last value is missing. There is no falling back to the existing
    // image before it, so the option disappears and one warning is logged.
    EXPECT_EQ(argumentsFor(withSplash({image, missing})),
              (StringArray{launcherPath(), appPathOption()}));
    EXPECT_EQ(log.messages(L"WARNING").size(), 1u);
}

TEST(Jvm, HasSplashArgumentOnlyForAnExactPrefix) {
    // The text must start the argument, match in case and include the colon. Nothing has to follow
    // the colon, and the argument may stand anywhere in the vector. No configuration is applied
    // here, so the whole vector is searched.
    const std::pair<StringArray, bool> cases[] = {
        {{}, false},
        {{L"app", L"-splash:img.png"}, true},
        {{L"-splash:"}, true},
        {{L"-SPLASH:img.png"}, false},
        {{L" -splash:img.png"}, false},
        {{L"-splash"}, false},
        {{L"-splashx:img.png"}, false},
        {{L"x", L"-Dsplash:1", L"-splash:a"}, true},
    };
    for (const auto& c : cases) {
        Jvm jvm;
        for (const WideString& argument : c.first) {
            jvm.appendArgument(argument);
        }
        EXPECT_EQ(jvm.hasSplashArgument(), c.second) << c.first.size();
    }
}

// Once the configuration has been applied, only the JVM's part of the vector
// counts: a "-splash:" among the application's arguments, or the main class,
// is the application's.
TEST(JvmInitFromConfigFile, OnlyTheJvmArgumentsCountForTheSplash) {
    const test::TempDir dir;
    const WideString image = dir.write(L"splash.png", "png");
    const struct {
        const char* what;
        CfgFile config;
        bool splash;
    } cases[] = {
        {"application argument",
         [] {
             CfgFile config;
             config.setPropertyValue(Section::Application, Property::mainJar, {L"app.jar"});
             // Stands after "-jar app.jar" in the vector, so the JVM would hand it to the
             // application and it must not count as a splash option.
             config.setPropertyValue(Section::ArgOptions, Property::arguments,
                                     {L"-splash:whatever"});
             return config;
         }(),
         false},
        {"main class",
         [] {
             CfgFile config;
             config.setPropertyValue(Section::Application, Property::mainClass, {L"-splash:odd"});
             return config;
         }(),
         false},
        {"main module",
         [] {
             CfgFile config;
             // The odd name follows -m and is the option's value, although on its own it would
             // match the prefix.
             config.setPropertyValue(Section::Application, Property::mainModule, {L"-splash:odd"});
             return config;
         }(),
         false},
        {"splash property", withSplash({image}), true},
        {"Java option",
         [] {
             CfgFile config;
             // Java options stand in front of the main JAR and belong to the JVM. The file x.png
             // is not created by the test, yet the option counts, so the answer rests on the text
             // alone.
             config.setPropertyValue(Section::JavaOptions, Property::javaOptions,
                                     {L"-splash:x.png"});
             config.setPropertyValue(Section::Application, Property::mainJar, {L"app.jar"});
             return config;
         }(),
         true},
    };
    for (const auto& c : cases) {
        Jvm jvm;
        jvm.appendArgument(launcherPath()).initFromConfigFile(c.config, launcherPath());
        EXPECT_EQ(jvm.hasSplashArgument(), c.splash) << c.what;
    }
}

TEST(Jvm, StartsEmptyAndKeepsWhatIsSet) {
    Jvm jvm;
    EXPECT_EQ(jvm.libraryPath(), L"");
    EXPECT_TRUE(jvm.arguments().empty());
    EXPECT_TRUE(jvm.environmentNames().empty());
    EXPECT_EQ(&jvm.setLibraryPath(L"rt/jli"), &jvm);
    EXPECT_EQ(&jvm.appendArgument(L"a"), &jvm);
    // Names and values are kept in two lists with matching indexes. The empty value of N2 must
    // keep its slot, or later values would move to the wrong name.
    jvm.addEnvironmentPair(L"N1", L"v1").addEnvironmentPair(L"N2", L"");
    EXPECT_EQ(jvm.libraryPath(), L"rt/jli");
    EXPECT_EQ(jvm.arguments(), StringArray{L"a"});
    EXPECT_EQ(jvm.environmentNames(), (StringArray{L"N1", L"N2"}));
    EXPECT_EQ(jvm.environmentValues(), (StringArray{L"v1", L""}));
}

TEST(Jvm, ConstructionAndDestructionAreTraced) {
    test::LogCapture log;
    std::wostringstream address;
    {
        Jvm jvm;
        // The address goes through a wide stream to get the same text as in the trace, since the
        // way a pointer is printed depends on the library.
        address << static_cast<const void*>(&jvm);
    }
    // Exactly two records are expected. The check is fatal because both are indexed below.
    ASSERT_EQ(log.records().size(), 2u);
    EXPECT_EQ(log.records()[0].message, L"Jvm(" + address.str() + L")::Jvm()");
    EXPECT_EQ(log.records()[0].function, L"Jvm::Jvm");
    EXPECT_EQ(log.records()[1].message, L"Jvm(" + address.str() + L")::~Jvm()");
    EXPECT_EQ(log.records()[1].function, L"Jvm::~Jvm");
    EXPECT_EQ(log.records()[1].level, L"TRACE");
}

TEST(Jvm, ApplyEnvironmentSetsEveryPair) {
    test::EnvGuard env;
    env.unset(L"TARVIK_TEST_JVM_A");
    // An old value is set first, so the test can tell an overwritten variable from one that was
    // left alone.
    env.set(L"TARVIK_TEST_JVM_B", L"old");
    Jvm jvm;
    jvm.addEnvironmentPair(L"TARVIK_TEST_JVM_A", L"a \u00e4")
        .addEnvironmentPair(L"TARVIK_TEST_JVM_B", L"");
    jvm.applyEnvironment();
    EXPECT_EQ(SysInfo::envVariable(L"TARVIK_TEST_JVM_A"), L"a \u00e4");
    // An empty value must leave the variable defined and empty instead of removing it. The
    // presence check is needed because an empty text alone might not show the difference.
    EXPECT_TRUE(SysInfo::hasEnvVariable(L"TARVIK_TEST_JVM_B"));
    EXPECT_EQ(SysInfo::envVariable(L"TARVIK_TEST_JVM_B"), L"");
    // Applying the pairs does not use them up, so the description still holds both.
    EXPECT_EQ(jvm.environmentNames().size(), 2u);
}

TEST(Jvm, ApplyEnvironmentStopsAtThePairThatCannotBeSet) {
    test::EnvGuard env;
    env.unset(L"TARVIK_TEST_JVM_A");
    env.unset(L"TARVIK_TEST_JVM_C");
    Jvm jvm;
    // No system accepts an empty variable name.
    jvm.addEnvironmentPair(L"TARVIK_TEST_JVM_A", L"1")
        .addEnvironmentPair(L"", L"2")
        .addEnvironmentPair(L"TARVIK_TEST_JVM_C", L"3");
    // The empty name in the middle raises a system error, unlike startJvmFromBuffer, which reports
    // such a pair and carries on.
    EXPECT_THROW(jvm.applyEnvironment(), JpError<SysError>);
    // Pairs are applied in the order they were added, and those before the failure are not undone:
    // the first stays set while the third is not reached.
    EXPECT_EQ(SysInfo::envVariableOrDefault(L"TARVIK_TEST_JVM_A", L"unset"), L"1");
    EXPECT_FALSE(SysInfo::hasEnvVariable(L"TARVIK_TEST_JVM_C"));
}

} // namespace
