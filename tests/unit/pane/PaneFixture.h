#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <platform/Bundle.h>
#include <platform/Object.h>

#include "QK6MacPrefPane.h"
#include "TemporaryFolder.h"
#include "fake/FakeButton.h"
#include "fake/FakePlatform.h"

// A fresh fake platform, a temporary HOME with real files, and a pane made the way a host
// makes it: its principal class from the built bundle's Info.plist, its interface definition
// loaded with the pane as owner.
class PaneFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    platform::fake::FakePlatform& fake() { return *m_fake; }
    platform::fake::FakeWorkspace& workspace() { return m_fake->fakeWorkspace(); }
    std::vector<std::string> journal() const { return m_fake->lines(); }
    void clearJournal() { m_fake->journal().clear(); }

    const std::string& home() const { return m_home->path(); }
    // $HOME/Library/Preferences/Quillark
    std::string preferencesFolder() const { return *m_home / "Library/Preferences/Quillark"; }

    // Writes a file below HOME, making its folders; a symbolic link below HOME.
    void writeFile(const std::string& relative, const std::string& contents = "x") const;
    void makeLink(const std::string& relative, const std::string& target) const;
    bool exists(const std::string& relative) const;
    // Everything below HOME, sorted: "dir/", "file", "link -> target".
    std::vector<std::string> tree() const;

    // The interface definition's button with that tag.
    std::shared_ptr<platform::fake::FakeButton> nibButton(std::int64_t tag) const;
    // A press of a restore button with that tag (the definition's own for 0 to 2).
    void press(std::int64_t tag);

    // The host application found running, at a fixed bundle URL.
    static platform::Url hostURL();
    std::shared_ptr<platform::fake::FakeRunningApplication> startHost();

    std::shared_ptr<platform::Bundle> m_bundle;
    std::shared_ptr<QK6MacPrefPane> m_pane;
    std::vector<std::shared_ptr<platform::Object>> m_interfaceObjects;

private:
    platform::fake::FakePlatform* m_fake = nullptr;
    std::optional<testsupport::TemporaryFolder> m_home;
    std::optional<std::string> m_savedHome;
};

// Journal lines whose error description comes from the file system keep only their prefix,
// followed by "<error>": the description's wording is the file manager's own.
std::vector<std::string> withErrorsElided(std::vector<std::string> lines);
