// Times the pane's removal of the user data stores (restore action 0) from a generated
// preferences folder, against `find DIR -name NAME -delete` run once per name on an identical
// copy, and its factory restore (action 2) of a preferences folder that holds one deep chain of
// folders, against `rm -rf` on an identical copy; prints both ratios.
// Usage: pane_removal_bench [entries, default 100000] [chain levels, default 20000]

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <platform/FileManager.h>

#include "QK6MacPrefPane.h"
#include "QuillarkHost.h"
#include "TemporaryFolder.h"
#include "fake/FakeButton.h"
#include "fake/FakePlatform.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int SubfoldersPerFolder = 20;
constexpr int FilesPerSubfolder = 100;

// Folders of subfolders of files; every fourth subfolder holds the eight store names among
// its files, so matches sit at depth two throughout the tree.
std::size_t generate(const fs::path& root, int entries)
{
    std::size_t made = 0;
    const int folders = std::max(1, entries / (SubfoldersPerFolder * FilesPerSubfolder));
    char name[32];
    for (int f = 0; f < folders; ++f) {
        std::snprintf(name, sizeof name, "d%03d", f);
        fs::path folder = root / name;
        for (int s = 0; s < SubfoldersPerFolder; ++s) {
            std::snprintf(name, sizeof name, "s%02d", s);
            fs::path sub = folder / name;
            fs::create_directories(sub);
            made += 1 + (s == 0);
            for (int i = 0; i < FilesPerSubfolder; ++i) {
                std::string file;
                if (s % 4 == 0 && i < 8) {
                    file = quillark::UserDataStoreNames[i];
                } else {
                    std::snprintf(name, sizeof name, "file%03d.dat", i);
                    file = name;
                }
                std::ofstream(sub / file) << "x";
                ++made;
            }
        }
    }
    return made;
}

std::size_t count(const fs::path& root)
{
    std::size_t n = 0;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        ++n;
    return n;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool run(std::vector<std::string> words)
{
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The user data stores across a wide tree, against find -delete once per name.
bool benchWideTree(platform::fake::FakePlatform& platform, const fs::path& base, int entries)
{
    const fs::path paneFolder = base / "home/Library/Preferences/Quillark";
    const fs::path findFolder = base / "find/Quillark";
    std::printf("generating two copies of %d entries in %s\n", entries, base.c_str());
    const std::size_t made = generate(paneFolder, entries);
    generate(findFolder, entries);
    std::printf("entries per copy: %zu\n", made);

    auto pane = std::make_shared<QK6MacPrefPane>();
    auto button = std::make_shared<platform::fake::FakeButton>(platform.journal());
    button->setTag(quillark::RestoreUserDataStores);

    // No host runs, so the press removes at once.
    auto start = std::chrono::steady_clock::now();
    pane->onRemoveUserPrefs(button);
    const double paneSeconds = secondsSince(start);

    start = std::chrono::steady_clock::now();
    for (const char* name : quillark::UserDataStoreNames) {
        if (!run({"find", findFolder.string(), "-name", name, "-delete"})) {
            std::fprintf(stderr, "find failed for %s\n", name);
            return false;
        }
    }
    const double findSeconds = secondsSince(start);

    const std::size_t paneLeft = count(paneFolder);
    const std::size_t findLeft = count(findFolder);
    std::printf("pane removal: %.3f s (%zu entries left)\n", paneSeconds, paneLeft);
    std::printf("find -delete: %.3f s (%zu entries left)\n", findSeconds, findLeft);
    std::printf("ratio pane/find: %.2f\n", paneSeconds / findSeconds);
    for (const std::string& line : platform.fakeLog().messages())
        std::printf("pane log: %s\n", line.c_str());
    if (paneLeft != findLeft) {
        std::fprintf(stderr, "the two copies differ after removal\n");
        return false;
    }
    return true;
}

// The factory restore of a folder holding one deep chain, against rm -rf.
bool benchDeepChain(platform::fake::FakePlatform& platform, const fs::path& base, int levels)
{
    const fs::path paneFolder = base / "home/Library/Preferences/Quillark";
    const fs::path rmFolder = base / "rm/Quillark";
    std::printf("generating two chains of %d levels in %s\n", levels, base.c_str());
    try {
        for (const fs::path& folder : {paneFolder, rmFolder}) {
            fs::create_directories(folder);
            testsupport::makeChain(folder, levels);
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "cannot generate the chains: %s\n", failure.what());
        return false;
    }
    ::sync();  // so that writing the chains back does not weigh on either removal

    auto pane = std::make_shared<QK6MacPrefPane>();
    auto button = std::make_shared<platform::fake::FakeButton>(platform.journal());
    button->setTag(quillark::RestoreFactoryState);
    const auto& logged = platform.fakeLog().messages();
    const std::size_t before = logged.size();

    auto start = std::chrono::steady_clock::now();
    pane->onRemoveUserPrefs(button);
    const double paneSeconds = secondsSince(start);

    start = std::chrono::steady_clock::now();
    const bool removed = run({"rm", "-rf", rmFolder.string()});
    const double rmSeconds = secondsSince(start);

    const bool paneLeft = fs::exists(fs::symlink_status(paneFolder));
    const bool rmLeft = fs::exists(fs::symlink_status(rmFolder));
    std::printf("pane factory restore: %.3f s (%s)\n", paneSeconds, paneLeft ? "folder left" : "folder gone");
    std::printf("rm -rf: %.3f s (%s)\n", rmSeconds, rmLeft ? "folder left" : "folder gone");
    std::printf("ratio pane/rm: %.2f\n", paneSeconds / rmSeconds);
    for (std::size_t i = before; i < logged.size(); ++i)
        std::printf("pane log: %s\n", logged[i].c_str());
    if (!removed || paneLeft || rmLeft) {
        std::fprintf(stderr, "a chain was not removed whole\n");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const int entries = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int levels = argc > 2 ? std::atoi(argv[2]) : 20000;
    std::string pattern = (fs::temp_directory_path() / "pane-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path base = pattern;
    ::setenv("HOME", (base / "wide/home").c_str(), 1);
    auto& platform = platform::fake::FakePlatform::install();

    bool fine = benchWideTree(platform, base / "wide", entries);
    if (fine) {
        ::setenv("HOME", (base / "deep/home").c_str(), 1);
        fine = benchDeepChain(platform, base / "deep", levels);
    }

    platform::fake::FakePlatform::uninstall();
    // Through the file manager, which removes a tree of any depth.
    platform::FileManager().removeItemAtPath(base.string(), nullptr);
    return fine ? 0 : 1;
}
