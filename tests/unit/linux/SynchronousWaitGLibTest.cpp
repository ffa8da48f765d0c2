/*
 * Checks that work handed to runWhenNone is held back while a SynchronousWaitGLib object lives and
 * later runs from the GLib main loop, in the order it was handed over. The tests open waits as
 * scoped objects, record in a vector what ran, and turn the default main context by hand.
 */
#include <gtest/gtest.h>

#include <glib.h>

#include <string>
#include <vector>

#include "linux/SynchronousWaitGLib.h"

using platform::linux_backend::SynchronousWaitGLib;

namespace {

void drainMainLoop()
{
    // FALSE means that an iteration does not block, so the loop ends as soon as no source is
    // ready.
    while (g_main_context_iteration(nullptr, FALSE)) { }
}

TEST(SynchronousWaitGLib, WorkHandedOverDuringAWaitRunsAfterTheOutermostOneInOrder)
{
    std::vector<std::string> ran;
    {
        SynchronousWaitGLib outer;
        SynchronousWaitGLib::runWhenNone([&] { ran.push_back("first"); });
        {
            SynchronousWaitGLib inner;
            SynchronousWaitGLib::runWhenNone([&] { ran.push_back("second"); });
            drainMainLoop();
        }
        // The inner wait has ended, the outer one has not: the loop turns, nothing runs.
        EXPECT_TRUE(SynchronousWaitGLib::inProgress());
        drainMainLoop();
        EXPECT_TRUE(ran.empty());
    }
    EXPECT_FALSE(SynchronousWaitGLib::inProgress());
    EXPECT_TRUE(ran.empty()) << "ran from inside the ending wait, not from the main loop";
    drainMainLoop();
    EXPECT_EQ(ran, (std::vector<std::string> {"first", "second"}));
    // Work that stayed queued after running would show up here as a third entry.
    drainMainLoop();
    EXPECT_EQ(ran.size(), 2u) << "ran twice";
}

TEST(SynchronousWaitGLib, WorkRunsFromTheMainLoopWhenNoWaitIsInProgress)
{
    std::vector<std::string> ran;
    SynchronousWaitGLib::runWhenNone([&] {
        ran.push_back("first");
        // Work that a wait inside deferred work hands over waits for that wait too.
        SynchronousWaitGLib wait;
        // The wait ends with this lambda, yet its work still comes after "second", which was
        // handed over earlier.
        SynchronousWaitGLib::runWhenNone([&] { ran.push_back("from inside"); });
    });
    SynchronousWaitGLib::runWhenNone([&] { ran.push_back("second"); });
    EXPECT_TRUE(ran.empty());
    drainMainLoop();
    EXPECT_EQ(ran, (std::vector<std::string> {"first", "second", "from inside"}));
}

}  // namespace
