/*
 * Builds two folder trees for race tests and runs a callback under stress: either a second thread
 * keeps exchanging tree/swap for a link, or the descriptor limit is lowered. buildTrees has to
 * come before whileSwapping, which works on tree/swap and outside below the same temporary folder.
 * Both runners call body on the calling thread, and they stop the swapper or restore the limit
 * whether body returns or throws.
 */
#include "RaceKit.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace racekit {

using testsupport::TemporaryFolder;

namespace {

// What tree/swap holds; outside/ holds the same names, so that any path resolved through
// the link by mistake finds something to delete.
void fillSwapLike(const TemporaryFolder& temp, const std::string& folder)
{
    for (int i = 0; i < 6; ++i) {
        std::string sub = folder + "/s" + std::to_string(i);
        temp.makeFolder(sub);
        for (int j = 0; j < 8; ++j)
            temp.writeFile(sub + "/f" + std::to_string(j));
    }
    temp.makeFolder(folder + "/deep");
    temp.makeChain(folder + "/deep", 40);
}

}  // namespace

void buildTrees(const TemporaryFolder& temp)
{
    temp.makeFolder("outside");
    temp.writeFile("outside/canary", "alive");
    temp.makeFolder("outside/outside-sub");
    temp.writeFile("outside/outside-sub/canary2", "alive");
    fillSwapLike(temp, "outside");

    temp.makeFolder("tree");
    for (int i = 0; i < 4; ++i) {
        std::string folder = "tree/a" + std::to_string(i);
        temp.makeFolder(folder);
        for (int j = 0; j < 8; ++j)
            temp.writeFile(folder + "/f" + std::to_string(j));
    }
    temp.makeFolder("tree/swap");
    fillSwapLike(temp, "tree/swap");
}

std::vector<std::string> outsideOnlyNames()
{
    return {"canary", "outside-sub", "canary2"};
}

void whileSwapping(const TemporaryFolder& temp, const std::function<void()>& body)
{
    const std::string outside = temp / "outside";
    const std::string swap = temp / "tree/swap";
    const std::string away = temp / "tree/swap.away";
    const std::string fresh = temp / "tree/swap.link";
    std::atomic<bool> done{false};
    std::thread swapper([&] {
        // A failed rename means tree/swap is not there to be moved, for instance because body has
        // just removed it. The thread then yields and tries again, so a link is planted only after
        // the folder has been moved aside.
        for (unsigned round = 0; !done.load(); ++round) {
            if (::rename(swap.c_str(), away.c_str()) != 0) {
                std::this_thread::yield();
                continue;
            }
            if (round % 2 == 0) {
                ::symlink(outside.c_str(), swap.c_str());
            } else {
                // The other way in: a ready link renamed into the free name.
                ::symlink(outside.c_str(), fresh.c_str());
                ::rename(fresh.c_str(), swap.c_str());
            }
            // Long enough in place for a walk to trip over it.
            for (int i = 0; i < 20 && !done.load(); ++i)
                std::this_thread::yield();
            ::unlink(swap.c_str());
            ::rename(away.c_str(), swap.c_str());
        }
    });
    try {
        body();
    } catch (...) {
        // The swapper uses locals of this function by reference, and destroying a joinable
        // std::thread ends the process, so it must be stopped and joined before the exception
        // leaves.
        done = true;
        swapper.join();
        throw;
    }
    // The flag does not cut a round short: the swapper still tries to unlink the link and rename
    // the folder back before join returns.
    done = true;
    swapper.join();
}

void withFewDescriptors(const std::function<void()>& body)
{
    int highest = 2;
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        while (dirent* item = ::readdir(fds)) {
            if (item->d_name[0] != '.')
                highest = std::max(highest, std::atoi(item->d_name));
        }
        ::closedir(fds);
    }
    rlimit saved {};
    if (::getrlimit(RLIMIT_NOFILE, &saved) != 0)
        throw std::runtime_error("getrlimit");
    rlimit few = saved;
    // The limit is one above the highest usable number. With 5 as the highest open descriptor it
    // becomes 54, so 6 to 53 remain: 48 free ones, plus any gaps lower down.
    few.rlim_cur = static_cast<rlim_t>(highest + 1 + 48);
    // The limit is only ever lowered here; a soft limit already below the wanted value throws
    // instead of being raised.
    if (few.rlim_cur > saved.rlim_cur || ::setrlimit(RLIMIT_NOFILE, &few) != 0)
        throw std::runtime_error("setrlimit");
    try {
        body();
    } catch (...) {
        ::setrlimit(RLIMIT_NOFILE, &saved);
        throw;
    }
    ::setrlimit(RLIMIT_NOFILE, &saved);
}

}  // namespace racekit
