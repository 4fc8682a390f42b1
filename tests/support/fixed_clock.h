// A clock held still for tests of output that carries the time it was made (document dates).
#pragma once

#include "platform/base/datetime.h"

namespace qm::test {

// Now reads 2026-12-13 09:05:07, a Sunday, while the clock lives.
class TFixedClock
{
public:
    TFixedClock()
    {
        qm::SetNowSource([] { return EncodeDate(2026, 12, 13) + EncodeTime(9, 5, 7, 0); });
    }
    ~TFixedClock() { qm::SetNowSource({}); }
    TFixedClock(const TFixedClock&) = delete;
    TFixedClock& operator=(const TFixedClock&) = delete;
};

} // namespace qm::test
