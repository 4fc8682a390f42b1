// A read-only window of Size bytes of another stream from Start: reads stop at its end and seeks are relative to
// it, so a reader handed the window cannot see the bytes around it. The window moves the stream it looks into.
#pragma once

#include "platform/base/streams.h"

#include <cstdint>

namespace qm {

class TStreamWindow : public TStream
{
public:
    TStreamWindow(TStream& Stream, int64_t Start, int64_t Size) : FStream(Stream), FStart(Start), FSize(Size)
    {
        FStream.SetPosition(FStart);
    }

    int32_t Read(void* Buffer, int32_t Count) override
    {
        const int64_t left = FSize - FPosition;
        if (Count <= 0 || left <= 0)
            return 0;
        FStream.SetPosition(FStart + FPosition);
        const int32_t read = FStream.Read(Buffer, static_cast<int32_t>(std::min<int64_t>(Count, left)));
        FPosition += read;
        return read;
    }
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override
    {
        const int64_t base = Origin == soBeginning ? 0 : Origin == soCurrent ? FPosition : FSize;
        // Clamped to the window without forming base + Offset, which a wild offset would overflow.
        FPosition = Offset > FSize - base ? FSize : Offset < -base ? 0 : base + Offset;
        return FPosition;
    }
    int64_t GetSize() override { return FSize; }

private:
    TStream& FStream;
    int64_t FStart;
    int64_t FSize;
    int64_t FPosition = 0;
};

} // namespace qm
