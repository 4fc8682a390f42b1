// The threads a SANE backend starts in this process to feed a scan (its reader). Some backends end their reader
// with an asynchronous thread cancellation when a scan is cancelled: a reader stopped that way while it is inside
// the allocator or holds another lock takes the lock with it, and the next thread to want it (the leak check at
// exit, the next allocation) waits for ever. A reader that is blocked in a system call (writing to a full pipe,
// waiting for the device) or has ended is safe to cancel; these helpers wait for that before a cancel.
#pragma once

#include <chrono>
#include <vector>

namespace qm::scanner {

// The threads of this process now, sorted.
std::vector<int> ProcessThreads();

// Whether a thread in the scheduler's State ('R', 'S', 'D', ...; 0 when it has gone) is safe to cancel: blocked in
// an interruptible wait (a read, a write to a full pipe, a sleep), stopped or gone; not running, nor in an
// uninterruptible wait, where it may be inside the allocator.
bool ThreadStateIsAtRest(char State);

// Waits until every thread not in Before is at rest (ThreadStateIsAtRest) or gone, seen so twice in a row, for at most
// Limit. False when a thread was still running at the limit.
bool WaitForNewThreadsAtRest(const std::vector<int>& Before, std::chrono::milliseconds Limit);

} // namespace qm::scanner
