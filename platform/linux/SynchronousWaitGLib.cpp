/*
 * Counts the waits in progress and queues work meanwhile; when the count returns to zero, a single
 * idle source empties the queue.
 */
#include "SynchronousWaitGLib.h"

#include <utility>
#include <vector>

#include <glib.h>

namespace platform::linux_backend {

namespace {

int depth = 0;
std::vector<std::function<void()>> deferred;
bool scheduled = false;

gboolean runDeferred(gpointer)
{
    scheduled = false;
    if (depth > 0)
        return G_SOURCE_REMOVE;  // scheduled again when that wait ends
    // The queue is emptied before anything runs, because an item may itself call runWhenNone; what
    // it adds goes to a later idle pass.
    auto work = std::move(deferred);
    deferred.clear();
    for (auto& item : work)
        item();
    return G_SOURCE_REMOVE;
}

void schedule()
{
    if (scheduled || deferred.empty())
        return;
    scheduled = true;
    g_idle_add(runDeferred, nullptr);
}

}  // namespace

SynchronousWaitGLib::SynchronousWaitGLib()
{
    ++depth;
}

SynchronousWaitGLib::~SynchronousWaitGLib()
{
    if (--depth == 0)
        schedule();
}

bool SynchronousWaitGLib::inProgress()
{
    return depth > 0;
}

void SynchronousWaitGLib::runWhenNone(std::function<void()> work)
{
    deferred.push_back(std::move(work));
    if (depth == 0)
        schedule();
}

}  // namespace platform::linux_backend
