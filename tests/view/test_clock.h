// Time under the test's control: platform timers fire only when the test fires them, and the tick count reads
// what the test sets, for the lifetime of the object.
#pragma once

#include "platform/base/tick_count.h"
#include "platform/ui/windows/timer.h"

#include <cstdint>

namespace qm::test {

class TestClock
{
public:
    TestClock()
    {
        qm::SetTimersManual(true);
        qm::SetTickCountSource([this] { return Now; });
    }
    ~TestClock()
    {
        qm::SetTickCountSource(nullptr);
        qm::SetTimersManual(false);
    }
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    // Near the wrap of the 32-bit count, which unsigned differences must cross unharmed.
    uint32_t Now = 0xFFFFFF00;
};

} // namespace qm::test
