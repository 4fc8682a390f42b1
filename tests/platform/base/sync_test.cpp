// Tests of the critical section: re-entry by the holder, exclusion of other threads, the scoped lock.
#include "platform/base/sync.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace {

bool TryFromAnotherThread(TCriticalSection& cs)
{
    bool entered = false;
    std::thread t([&] {
        entered = cs.TryEnter();
        if (entered)
            cs.Leave();
    });
    t.join();
    return entered;
}

} // namespace

TEST(TCriticalSection, TheHolderReentersAndOthersWaitUntilEveryEnterIsLeft)
{
    TCriticalSection cs;
    cs.Enter();
    EXPECT_TRUE(cs.TryEnter()); // re-entry, as a Windows critical section allows
    cs.Enter();
    EXPECT_FALSE(TryFromAnotherThread(cs));
    cs.Leave();
    cs.Leave();
    EXPECT_FALSE(TryFromAnotherThread(cs)); // still held once
    cs.Leave();
    EXPECT_TRUE(TryFromAnotherThread(cs));
}

TEST(TCriticalSection, ScopedLockLeavesWhenAnExceptionPasses)
{
    TCriticalSection cs;
    try {
        TCriticalSectionLock lock(cs);
        TCriticalSectionLock again(cs);
        EXPECT_FALSE(TryFromAnotherThread(cs));
        throw std::runtime_error("x");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(TryFromAnotherThread(cs));
}
