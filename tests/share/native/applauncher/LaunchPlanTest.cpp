// Tests of the launch plan: the restart decision, the JVM start's environment
// and the configuration that a start reads, in the test process, without
// starting or loading anything.
#include "LaunchSequence.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "CfgFile.h"
#include "EnvGuard.h"
#include "ErrorHandling.h"
#include "FileUtils.h"
#include "JvmLauncher.h"
#include "PlatformConventions.h"
#include "PlatformFacts.h"
#include "StartFailure.h"
#include "SysInfo.h"
#include "TestFiles.h"

namespace {

namespace platform = test::platform;
using FileUtils::joinPath;

const wchar_t* const restartMarker = L"TARVIK_LAUNCHER_RESTARTED";

// The restarter that the plans of these tests find, by its process id: the test
// program under Wine has no Windows parent to look up.
constexpr unsigned long long restarterId = 4242;
unsigned long long processIdOfRestarter() {
    return restarterId;
}

// <root>/Hello<suffix> with app/Hello.cfg (main class "FromAppDir" and the
// given [Application] lines) and the platform's Java launcher library in
// <root>/runtime. The restart mark and the library search variable start as a
// launcher started from a shell finds them.
class LaunchPlanTest : public ::testing::Test {
protected:
    LaunchPlanTest() {
        environment.unset(restartMarker);
        root.write(launcherName(), "");
        writeAppCfg("");
        root.write(joinPath(L"runtime", platform::runtimeLibraryCandidates().front()), "");
        searchList = SysInfo::envVariableOrDefault(searchVariable(), L"");
    }

    static WideString launcherName() { return WideString(L"Hello") + platform::executableSuffix; }
    static WideString searchVariable() { return platform::facts.librarySearchVariable; }

    WideString launcherPath() const { return joinPath(root.path(), launcherName()); }
    WideString appDir() const { return joinPath(root.path(), L"app"); }

    void writeAppCfg(const std::string& applicationLines) const {
        root.write(joinPath(L"app", L"Hello.cfg"),
                   "[Application]\napp.mainclass=FromAppDir\n" + applicationLines);
    }

    LaunchPlan plan() const { return planLaunch(launcherPath(), {}, &processIdOfRestarter); }

    // The search variable as the restart or the JVM start sets it.
    WideString extendedSearchList() const {
        return PlatformConventions::appendToSearchList(searchList, appDir());
    }

    test::EnvGuard environment;
    test::TempDir root;
    WideString searchList;
};

enum class Mark { None, Own, OfAnotherProcess, ForAnotherPath, WithoutProcess, Garbage };

WideString markText(Mark mark, const WideString& launcherPath) {
    const WideString restarter = tstrings::decimal(restarterId);
    switch (mark) {
    case Mark::Own:
        return restarter + L":" + launcherPath;
    case Mark::OfAnotherProcess:
        return tstrings::decimal(restarterId + 1) + L":" + launcherPath;
    case Mark::ForAnotherPath:
        return restarter + L":" + launcherPath + L"2";
    case Mark::WithoutProcess:
        return L":" + launcherPath;
    case Mark::Garbage:
        return L"yes";
    case Mark::None:
        break;
    }
    return WideString();
}

// Only the launcher's own restarted instance skips the restart by its mark; any
// mark is gone from the environment once the plan is made, so that the Java
// application and the processes it starts never see it.
TEST_F(LaunchPlanTest, RestartMarkDecidesTheRestartOnlyWhenItIsTheRestartersOwn) {
    const struct {
        Mark mark;
        bool restart;
    } cases[] = {
        {Mark::None, true},           {Mark::Own, false},           {Mark::OfAnotherProcess, true},
        {Mark::ForAnotherPath, true}, {Mark::WithoutProcess, true}, {Mark::Garbage, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        if (c.mark != Mark::None) {
            environment.set(restartMarker, markText(c.mark, launcherPath()));
        }
        const LaunchPlan plan = this->plan();
        EXPECT_FALSE(SysInfo::hasEnvVariable(restartMarker));
        EXPECT_EQ(plan.restart, c.restart);
        EXPECT_EQ(plan.restartProgram, c.restart ? launcherPath() : WideString());
        // The restarted instance's variable was extended before the restart.
        EXPECT_EQ(plan.jvm->environmentNames(),
                  c.restart ? StringArray{searchVariable()} : StringArray());
        EXPECT_EQ(plan.jvm->environmentValues(),
                  c.restart ? StringArray{extendedSearchList()} : StringArray());
        EXPECT_EQ(plan.jvm->arguments().front(), launcherPath());
        EXPECT_EQ(plan.jvm->arguments().back(), L"FromAppDir");
    }
}

// The mark's path is compared as the platform compares file names: a launcher
// that the system names in other letters than its restarter did (on Windows the
// directories' own names, looked up from a short path) still knows itself.
TEST_F(LaunchPlanTest, RestartMarkPathComparesAsFileNames) {
    environment.set(restartMarker, markText(Mark::Own, tstrings::lowerCase(launcherPath())));
    ASSERT_NE(tstrings::lowerCase(launcherPath()), launcherPath());
    const LaunchPlan plan = this->plan();
    // The search list's entries are file names too, compared the same way.
    EXPECT_EQ(plan.restart, !platform::searchListIgnoresLetterCase);
    EXPECT_FALSE(SysInfo::hasEnvVariable(restartMarker));
}

// A restarter that cannot be known (id 0) never matches, not even a mark of id 0.
TEST_F(LaunchPlanTest, UnknownRestarterMatchesNoMark) {
    environment.set(restartMarker, L"0:" + launcherPath());
    const LaunchPlan plan = planLaunch(launcherPath(), {}, [] { return 0ULL; });
    EXPECT_TRUE(plan.restart);
    EXPECT_FALSE(SysInfo::hasEnvVariable(restartMarker));
}

// A search variable that lists the application directory already is taken for
// a restarted instance's: neither a restart nor a second entry.
TEST_F(LaunchPlanTest, SearchVariableHoldingTheAppDirNeedsNoRestart) {
    const StringArray lists = {
        appDir(), platform::absolutePath(L"/usr/lib") + platform::listSeparator + appDir(),
        appDir() + platform::listSeparator + platform::absolutePath(L"/usr/lib")};
    for (const WideString& list : lists) {
        SCOPED_TRACE(testing::Message() << "list " << tstrings::encodeUtf8(list));
        environment.set(searchVariable(), list);
        const LaunchPlan plan = this->plan();
        EXPECT_FALSE(plan.restart);
        EXPECT_TRUE(plan.jvm->environmentNames().empty());
    }
    // An entry that only begins with the directory's path is another directory.
    environment.set(searchVariable(), appDir() + L"x");
    EXPECT_TRUE(plan().restart);
}

// "win.norestart" is true for "true" in any letter case and for a number that
// is not zero, as the configuration reads booleans; the JVM start in this
// process still gets the extended search variable.
TEST_F(LaunchPlanTest, NoRestartValuesOfTheConfiguration) {
    const struct {
        const char* lines;
        bool restart;
    } cases[] = {
        {"", true},
        {"win.norestart=true\n", false},
        {"win.norestart=TRUE\n", false},
        {"win.norestart=1\n", false},
        {"win.norestart=-7\n", false},
        {"win.norestart=false\n", true},
        {"win.norestart=0\n", true},
        {"win.norestart=\n", true},
        {"win.norestart=yes\n", true},
        {"win.norestart= true\n", true},
        {"win.norestart=true\nwin.norestart=false\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "lines " << c.lines);
        writeAppCfg(c.lines);
        const LaunchPlan plan = this->plan();
        EXPECT_EQ(plan.restart, c.restart);
        EXPECT_EQ(plan.jvm->environmentValues(), StringArray{extendedSearchList()});
    }
}

// With a package name, the configuration of the first per-user root that holds
// one is read; without a package name, or with no per-user file, the
// application directory's.
TEST_F(LaunchPlanTest, PerUserConfigurationIsReadWhenItIsThere) {
    const auto& roots = platform::userConfigRoots;
    for (size_t i = 0; i < roots.size(); ++i) {
        environment.set(roots[i].variable, joinPath(root.path(), L"user" + tstrings::decimal(i)));
    }
    const auto userCfg = [&](size_t i) {
        const WideString dir = FileUtils::PathBuilder()
                                   .append(L"user" + tstrings::decimal(i))
                                   .append(roots[i].subdirectory)
                                   .append(L"hello");
        return joinPath(dir, L"Hello.cfg");
    };
    const auto mainClass = [this] { return plan().jvm->arguments().back(); };

    // No package name: per-user files are not looked for.
    root.write(userCfg(0), "[Application]\napp.mainclass=FromUser0\n");
    EXPECT_EQ(mainClass(), L"FromAppDir");

    root.write(joinPath(L"app", L".package"), "hello");
    EXPECT_EQ(mainClass(), L"FromUser0");
    for (size_t i = 1; i < roots.size(); ++i) {
        root.write(userCfg(i), "[Application]\napp.mainclass=FromUser" +
                                   tstrings::encodeUtf8(tstrings::decimal(i)) + "\n");
        EXPECT_EQ(mainClass(), L"FromUser0");
    }
    for (size_t i = 0; i < roots.size(); ++i) {
        std::filesystem::remove(root.fsPath() / std::filesystem::path(userCfg(i)));
        const WideString expected =
            i + 1 < roots.size() ? L"FromUser" + tstrings::decimal(i + 1) : L"FromAppDir";
        EXPECT_EQ(mainClass(), expected);
    }
}

// The plan reads the configuration with the layout's directories in its macros:
// the launcher's directory and the image root are both <root>.
TEST_F(LaunchPlanTest, ConfigurationMacrosComeFromTheLayout) {
    writeAppCfg("app.mainjar=$BINDIR|$ROOTDIR|$APPDIR\n");
    const LaunchPlan plan = this->plan();
    EXPECT_EQ(plan.layout.launcherDir, root.path());
    EXPECT_EQ(plan.layout.root, root.path());
    const CfgFile::Properties& application =
        plan.cfg->getProperties(CfgFile::SectionName::Application);
    const auto mainJar = application.find(CfgFile::PropertyName::mainJar);
    ASSERT_NE(mainJar, application.end());
    EXPECT_EQ(CfgFile::asString(*mainJar), root.path() + L"|" + root.path() + L"|" + appDir());
}

// A configuration that cannot be used fails the plan, before any restart.
// The bytes of a literal, the NUL bytes in it included.
template <size_t N> std::string withNul(const char (&text)[N]) {
    return std::string(text, N - 1);
}

// A NUL is refused in the values that the start reads, whose texts go to the
// JVM's arguments or to the system as paths and would end at it, with the
// failure of an unusable configuration before anything starts; the values that
// no part of the start reads may hold one. The refused line is the message's.
TEST_F(LaunchPlanTest, NulIsRefusedOnlyInTheValuesThatTheStartReads) {
    const std::string main = "[Application]\napp.mainclass=FromAppDir\n";
    const struct {
        const char* what;
        std::string config;
        StringArray args;
        const char* refused;
    } cases[] = {
        {"a JVM option",
         main + withNul("[JavaOptions]\njava-options=-X\0y\n"),
         {},
         "at 4: The value of java-options"},
        {"configured arguments",
         main + withNul("[ArgOptions]\narguments=a\0b\n"),
         {},
         "at 4: The value of arguments"},
        {"a class path entry",
         main + withNul("app.classpath=a\napp.classpath=b\0\n"),
         {},
         "at 4: The value of app.classpath"},
        {"the runtime", main + withNul("app.runtime=/x\0\n"), {}, "at 3: The value of app.runtime"},
        {"the splash screen",
         main + withNul("app.splash=s.png\0\n"),
         {},
         "at 3: The value of app.splash"},
        {"the main class",
         withNul("[Application]\napp.mainclass=Fr\0m\n"),
         {},
         "at 2: The value of app.mainclass"},
        {"the restart switch",
         main + withNul("win.norestart=1\0\n"),
         {},
         "at 3: The value of win.norestart"},
        {"a module path entry",
         main + withNul("app.modulepath=m\0\n"),
         {},
         "at 3: The value of app.modulepath"},
        {"the main JAR",
         main + withNul("app.mainjar=a\0.jar\n"),
         {},
         "at 3: The value of app.mainjar"},
        {"the main module",
         main + withNul("app.mainmodule=m/\0c\n"),
         {},
         "at 3: The value of app.mainmodule"},
        {"an option that a later one of its block follows",
         main + withNul("[JavaOptions]\njava-options=-X\0y\njava-options=-Xss1m\n"),
         {},
         "at 4: The value of java-options"},
        {"AppCDS options",
         main + withNul("[AppCDSJavaOptions]\njava-options=-X\0y\n"),
         {},
         nullptr},
        {"AppCDS cache options",
         main + withNul("[AppCDSGenerateCacheJavaOptions]\njava-options=-X\0y\n"),
         {},
         nullptr},
        {"arguments replaced by the command line's",
         main + withNul("[ArgOptions]\narguments=a\0b\n"),
         {L"x"},
         nullptr},
        {"the version", main + withNul("app.version=1\0\n"), {}, nullptr},
        {"the memory", main + withNul("app.memory=1\0\n"), {}, nullptr},
        {"an option where no reader looks", main + withNul("java-options=-X\0y\n"), {}, nullptr},
        {"a main class that a later one replaces",
         withNul("[Application]\napp.mainclass=Fr\0m\napp.mainclass=FromAppDir\n"),
         {},
         nullptr},
        {"a block that a later one replaces",
         main + withNul("[JavaOptions]\njava-options=\0\n[JavaOptions]\njava-options=-Xss1m\n"),
         {},
         nullptr},
    };
    const WideString cfgPath = joinPath(appDir(), L"Hello.cfg");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        root.write(joinPath(L"app", L"Hello.cfg"), c.config);
        std::string failure;
        std::optional<StartFailure> explained;
        try {
            const LaunchPlan plan = planLaunch(launcherPath(), c.args, &processIdOfRestarter);
            for (const WideString& argument : plan.jvm->arguments()) {
                EXPECT_EQ(argument.find(L'\0'), WideString::npos);
            }
        } catch (const JpError<std::runtime_error>& error) {
            failure = error.plainMessage();
            explained = findStartFailure(error);
        }
        if (!c.refused) {
            EXPECT_EQ(failure, "");
            continue;
        }
        EXPECT_EQ(failure, "Error parsing [" + tstrings::encodeUtf8(cfgPath) + "] file " +
                               c.refused + " holds a NUL character");
        ASSERT_TRUE(explained.has_value());
        EXPECT_EQ(explained->kind, StartFailure::Kind::ConfigurationUnusable);
        EXPECT_EQ(explained->subject, cfgPath);
    }
}

TEST_F(LaunchPlanTest, MissingRuntimeFailsThePlan) {
    writeAppCfg("app.runtime=" + tstrings::encodeUtf8(joinPath(root.path(), L"no-runtime")) + "\n");
    EXPECT_ANY_THROW(plan());
    EXPECT_FALSE(SysInfo::hasEnvVariable(restartMarker));
}

} // namespace
