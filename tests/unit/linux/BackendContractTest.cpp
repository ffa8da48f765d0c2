// What the fake and the Linux backend both implement must behave alike, so that unit tests on
// the fake say something true about the program on Linux.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include <platform/Bundle.h>
#include <platform/Paths.h>
#include <platform/Platform.h>
#include <platform/UserDefaults.h>

#include "TemporaryFolder.h"
#include "fake/FakePlatform.h"
#include "linux/LinuxPlatform.h"

namespace {

using testsupport::TemporaryFolder;

// Restores an environment variable at the end of a test.
class EnvironmentOverride {
public:
    EnvironmentOverride(const char* name, const std::string& value)
        : m_name(name)
    {
        // The old value is copied before setenv runs, because the pointer from getenv need not
        // stay valid after the variable changes.
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvironmentOverride()
    {
        // A variable that was unset is removed again, since an empty value is not the same as
        // none.
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive this object; the string literals used
    // here do.
    const char* m_name;
    std::optional<std::string> m_old;
};

// Each backend type has an install() that puts its platform in place and returns the name of the
// domain its user defaults live in. For the fake that name differs from the bundle's own
// identifier, "com.example.contract".
struct FakeBackend {
    static std::string install()
    {
        auto& fake = platform::fake::FakePlatform::install();
        fake.setMainBundle(std::make_shared<platform::Bundle>(CONTRACT_BUNDLE));
        return "com.example.fake";
    }
};

struct LinuxBackend {
    static std::string install()
    {
        // Static storage keeps the arguments alive after install() returns, should the platform
        // hold on to them.
        static char name[] = "linux_backend_tests";
        static char* argv[] = {name, nullptr};
        platform::linux_backend::installLinuxPlatform(1, argv);
        return "com.example.contract";
    }
};

template<typename Backend>
class BackendContract : public ::testing::Test {
protected:
    void SetUp() override { m_domain = Backend::install(); }
    // This runs before the members are destroyed, so the platform is gone before the environment
    // is restored and the folder goes.
    void TearDown() override { platform::Platform::uninstall(); }

    // The order of these members matters: both overrides take their paths from the folder, so it
    // must be built first. All are built before SetUp, so the backend starts with HOME and TMPDIR
    // already redirected.
    TemporaryFolder m_folder;
    EnvironmentOverride m_home {"HOME", m_folder / "home"};
    EnvironmentOverride m_tmpdir {"TMPDIR", m_folder.path()};
    std::string m_domain;
};

using Backends = ::testing::Types<FakeBackend, LinuxBackend>;
class BackendNames {
public:
    // Puts "Fake" or "Linux" into the test names, where GoogleTest would otherwise use the index.
    template<typename T>
    static std::string GetName(int)
    {
        return std::is_same_v<T, FakeBackend> ? "Fake" : "Linux";
    }
};
TYPED_TEST_SUITE(BackendContract, Backends, BackendNames);

TYPED_TEST(BackendContract, UserDefaultsGiveStringsAndTheStringValueOfNumbers)
{
    using platform::PropertyList;
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    EXPECT_EQ(defaults.stringForKey("local"), std::nullopt);

    // Numbers lose needless decimals (2.0 gives "2") and booleans give "1" or "0". Data, arrays
    // and dictionaries have no string value, even when they hold just one string.
    const std::pair<PropertyList, std::optional<std::string>> cases[] = {
        {PropertyList("fr"), "fr"},
        {PropertyList(""), ""},
        {PropertyList(7), "7"},
        {PropertyList(std::int64_t {-1234567890123}), "-1234567890123"},
        {PropertyList(2.5), "2.5"},
        {PropertyList(2.0), "2"},
        {PropertyList(0.1), "0.1"},
        {PropertyList(100000.0), "100000"},
        {PropertyList(true), "1"},
        {PropertyList(false), "0"},
        {PropertyList(platform::PlistData {{'f', 'r'}}), std::nullopt},
        {PropertyList(platform::PlistArray {PropertyList("fr")}), std::nullopt},
        {PropertyList(platform::PlistDict {{"local", PropertyList("fr")}}), std::nullopt},
    };
    for (const auto& [stored, expected] : cases) {
        defaults.setObjectForKey(stored, "local");
        EXPECT_EQ(defaults.stringForKey("local"), expected) << stored.toXml();
        // The stored value keeps its kind: 7 reads back as a number here although stringForKey
        // gives "7".
        EXPECT_EQ(defaults.objectForKey("local"), std::optional<PropertyList>(stored));
    }
}

TYPED_TEST(BackendContract, RemovingThePersistentDomainRemovesOnlyThatDomain)
{
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setObjectForKey(platform::PropertyList("fr"), "local");

    defaults.removePersistentDomainForName("com.example.other");
    EXPECT_EQ(defaults.stringForKey("local"), std::optional<std::string>("fr"));

    defaults.removePersistentDomainForName(this->m_domain);
    // The explicit "this->" is needed because m_domain belongs to a base class that depends on the
    // template parameter.
    EXPECT_EQ(defaults.stringForKey("local"), std::nullopt);
    // Removing a domain that is gone already is no error.
    defaults.removePersistentDomainForName(this->m_domain);
    EXPECT_EQ(defaults.objectForKey("local"), std::nullopt);
}

TYPED_TEST(BackendContract, MainBundleReadsTheInfoDictionaryOfTheBundle)
{
    auto& bundle = platform::Bundle::mainBundle();
    EXPECT_EQ(bundle.bundlePath(), CONTRACT_BUNDLE);
    EXPECT_EQ(bundle.bundleIdentifier(), std::optional<std::string>("com.example.contract"));
    // The bundle hands the template back with "{0}" unfilled; putting the locale in is left to the
    // launcher.
    EXPECT_EQ(bundle.infoDictionary().stringForKey("Corvella_RootUrl"), std::optional<std::string>("http://127.0.0.1:1/{0}/"));
    EXPECT_EQ(bundle.resourcePath(), std::string(CONTRACT_BUNDLE) + "/Contents/Resources");
}

TYPED_TEST(BackendContract, TemporaryDirectoryEndsWithASeparator)
{
    const std::string folder = platform::Paths::temporaryDirectory();
    // Stops the test here on an empty result, since back() and front() are undefined on an empty
    // string.
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(folder.front(), '/');
}

}  // namespace
