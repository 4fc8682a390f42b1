// A memory stream that takes only its first Limit bytes, for the writers' short-write paths.
#pragma once

#include "platform/base/streams.h"

#include <algorithm>
#include <cstdint>

namespace qm::test {

class TShortStream : public TMemoryStream
{
public:
    explicit TShortStream(int64_t Limit) : FLimit(Limit) {}
    int32_t Write(const void* Buffer, int32_t Count) override
    {
        const int64_t room = std::max<int64_t>(0, FLimit - GetPosition());
        return TMemoryStream::Write(Buffer, static_cast<int32_t>(std::min<int64_t>(Count, room)));
    }

private:
    int64_t FLimit;
};

} // namespace qm::test
