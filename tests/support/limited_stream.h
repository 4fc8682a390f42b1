// A memory stream that takes no more than a given number of bytes in all, as a full disk does: for the tests of
// writers' short-write handling.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/base/streams.h"

namespace qm::test {

class TLimitedStream : public TMemoryStream
{
public:
    explicit TLimitedStream(int64_t Limit) : FLimit(Limit) {}
    int32_t Write(const void* Buffer, int32_t Count) override
    {
        const int64_t room = std::max<int64_t>(0, FLimit - GetPosition());
        return TMemoryStream::Write(Buffer, static_cast<int32_t>(std::min<int64_t>(Count, room)));
    }

private:
    int64_t FLimit;
};

} // namespace qm::test
