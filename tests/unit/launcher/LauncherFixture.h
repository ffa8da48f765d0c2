/*
 * Gives each launcher test a newly installed fake platform, a bundle configuration and a temporary
 * working directory, and takes them down again afterwards. The launcher's request values are
 * static and outlive a single test, so they are cleared both before and after. Tests may replace
 * the configuration before they call launcher code and read the effects from the journal.
 */
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

#include <fake/FakePlatform.h>

#include "TemporaryFolder.h"
#include "FileLauncher.h"

// Reads and clears the class-level request values between tests.
class FileLauncherTestAccess {
public:
    static const std::optional<std::string>& fileName() { return FileLauncher::FileLauncher_fileName; }
    static const std::optional<std::string>& autoOpenUrl() { return FileLauncher::FileLauncher_autoOpenUrl; }
    static void reset() { FileLauncher::ReleaseClassLevelValues(); }
};

inline constexpr const char* TestRootUrl = "https://corvella.test/uk/";

// A fresh fake platform whose main bundle carries the real "FileLauncher" definition, a
// temporary folder as the user's temporary directory, and that folder as current directory.
class LauncherFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This comes first because the bundle and the temporary directory below are set on the
        // installed fake.
        fake = &platform::fake::FakePlatform::install();
        setInfoDictionary(platform::PlistDict{{"Corvella_RootUrl", platform::PropertyList("https://corvella.test/{0}/")}});
        ::mkdir(tmpDir().c_str(), 0700);
        fake->setTemporaryDirectory(tmpDir() + "/");
        char cwd[4096];
        // If the current directory cannot be determined, TearDown goes to "/" instead.
        m_previousDirectory = ::getcwd(cwd, sizeof cwd) ? cwd : "/";
        ASSERT_EQ(::chdir(folder.path().c_str()), 0);
        FileLauncherTestAccess::reset();
    }
    void TearDown() override
    {
        FileLauncherTestAccess::reset();
        // The process has to leave the temporary folder here, since the folder member is destroyed
        // only after TearDown.
        [[maybe_unused]] int ignored = ::chdir(m_previousDirectory.c_str());
        platform::fake::FakePlatform::uninstall();
    }

    void setInfoDictionary(platform::PlistDict info, std::string resourcePath = LAUNCHER_SOURCE_DIR)
    {
        // The whole bundle is replaced, not merged, so keys missing from info are gone.
        fake->setMainBundle(std::make_shared<platform::Bundle>(
            "/Applications/CorvelLauncher.app", platform::PropertyList(std::move(info)), std::move(resourcePath)));
    }

    std::string tmpDir() const { return folder / "tmp"; }
    std::string pageFile() const { return tmpDir() + "/CorvelLaunchFile.htm"; }
    const std::vector<std::string>& journal() const { return fake->lines(); }

    testsupport::TemporaryFolder folder;
    // Not owned: it points to the installed fake and is valid from SetUp until uninstall in
    // TearDown.
    platform::fake::FakePlatform* fake = nullptr;

private:
    std::string m_previousDirectory;
};
