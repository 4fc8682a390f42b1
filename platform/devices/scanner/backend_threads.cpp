#include "platform/devices/scanner/backend_threads.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace qm::scanner {

namespace {

struct TDirCloser
{
    void operator()(DIR* D) const { closedir(D); }
};

// The scheduler's state of one thread of this process ('R' running, 'S' sleeping in a system call, ...); 0 when
// the thread has gone.
char ThreadState(int Tid)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(Tid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return 0;
    // The command name in parentheses may hold spaces and parentheses: the state follows the last ')'.
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : 0;
}

// True when every thread not in Before is at rest.
bool NewThreadsAtRest(const std::vector<int>& Before)
{
    for (const int tid : ProcessThreads()) {
        if (!std::binary_search(Before.begin(), Before.end(), tid) && !ThreadStateIsAtRest(ThreadState(tid)))
            return false;
    }
    return true;
}

} // namespace

bool ThreadStateIsAtRest(char State)
{
    // 'D' is an uninterruptible wait: a page fault or the kernel reclaiming memory, met inside the allocator with
    // its lock held as often as anywhere, and seen twice in a row on a machine short of memory.
    return State != 'R' && State != 'D';
}

std::vector<int> ProcessThreads()
{
    std::vector<int> threads;
    const std::unique_ptr<DIR, TDirCloser> dir(opendir("/proc/self/task"));
    if (!dir)
        return threads;
    while (const dirent* entry = readdir(dir.get())) {
        if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9')
            threads.push_back(static_cast<int>(std::strtol(entry->d_name, nullptr, 10)));
    }
    std::sort(threads.begin(), threads.end());
    return threads;
}

bool WaitForNewThreadsAtRest(const std::vector<int>& Before, std::chrono::milliseconds Limit)
{
    // A thread seen asleep once may only be waiting a moment for a lock; twice in a row, a short while apart, it
    // is blocked for good.
    constexpr auto kPause = std::chrono::milliseconds(1);
    const auto until = std::chrono::steady_clock::now() + Limit;
    int restful = 0;
    while (restful < 2) {
        restful = NewThreadsAtRest(Before) ? restful + 1 : 0;
        if (restful < 2) {
            if (std::chrono::steady_clock::now() >= until)
                return false;
            std::this_thread::sleep_for(kPause);
        }
    }
    return true;
}

} // namespace qm::scanner
