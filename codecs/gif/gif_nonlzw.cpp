// The run-only GIF encoder: literal codes and runs of equal indices, built so that any GIF decoder reads them
// while the encoder never searches for strings.
//
// Right after a clear code, sending index i and then the codes clear+2, clear+3 ... makes the decoder build
// the runs ii, iii ... at those codes, each code being the one the decoder is about to create. The encoder
// remembers the longest run built and repeats it for later runs of the same index, and sends a clear whenever
// rebuilding the runs is cheaper than repeating.
#include "codecs/gif/gif_lzw.h"

#include "codecs/gif/gif_code_packer.h"
#include "platform/base/streams.h"

#include <algorithm>
#include <cstdint>

namespace {

class TRunEncoder
{
public:
    TRunEncoder(TStream* Stream, int32_t CodeSize)
        : FPacker(Stream, 255), FInitWidth(CodeSize + 1), FClear(1 << CodeSize), FRunBase(FClear + 2),
          FInitBump(FClear - 1), FInitClearLimit(CodeSize + 1 <= 3 ? 9 : FClear - 2), FMaxCodes(4093 - FClear)
    {
        SendClear();
    }

    void Pixel(uint8_t Index)
    {
        if (FRunCount > 0 && Index == FRunPixel) {
            ++FRunCount;
            return;
        }
        FlushRun();
        FRunPixel = Index;
        FRunCount = 1;
    }

    void Finish()
    {
        FlushRun();
        FPacker.Put(static_cast<uint32_t>(FClear + 1), FWidth);
        FPacker.Finish();
    }

private:
    // The codes a run of Length pixels costs when the runs are rebuilt from a clear: the k-th code covers k
    // pixels, and a full table of FMaxCodes codes covers the triangle number of it.
    int64_t TriangleCost(int64_t Length) const
    {
        const int64_t full = static_cast<int64_t>(FMaxCodes) * (FMaxCodes + 1) / 2;
        int64_t cost = Length / full * FMaxCodes;
        const int64_t rest = Length % full;
        int64_t k = 0;
        while (k * (k + 1) / 2 < rest)
            ++k;
        return cost + k;
    }

    void SendClear()
    {
        FPacker.Put(static_cast<uint32_t>(FClear), FWidth);
        FWidth = FInitWidth;
        FBump = FInitBump;
        FClearLimit = FInSequence ? FMaxCodes : FInitClearLimit;
        FCount = 0;
        FTableRun = 0;
        FJustCleared = true;
    }

    // A counted code: the width follows the decoder's table, and a clear comes when the limit is reached.
    void SendPlain(int32_t Code)
    {
        FJustCleared = false;
        FPacker.Put(static_cast<uint32_t>(Code), FWidth);
        ++FCount;
        if (FCount >= FBump) {
            ++FWidth;
            FBump += 1 << (FWidth - 1);
        }
        if (FCount >= FClearLimit)
            SendClear();
    }

    void BeginSequence()
    {
        FInSequence = true;
        FClearLimit = FMaxCodes;
    }

    void EndSequence()
    {
        FInSequence = false;
        FClearLimit = FInitClearLimit;
        if (FCount >= FClearLimit)
            SendClear();
    }

    void FlushRun()
    {
        const int64_t count = FRunCount;
        FRunCount = 0;
        if (count <= 0)
            return;
        if (count == 1)
            SendPlain(FRunPixel);
        else if (FJustCleared)
            FromClear(count);
        else if (FTableRun < 2 || FTablePixel != FRunPixel)
            ClearOrRepeat(count);
        else
            WithTable(count);
    }

    // The literal, then codes for runs of 2, 3, 4 ... pixels, the last one shortened to what is left.
    void FromClear(int64_t Count)
    {
        BeginSequence();
        FTablePixel = FRunPixel;
        int64_t length = 1;
        while (Count > 0) {
            if (length == 1) {
                FTableRun = 1;
                SendPlain(FRunPixel);
                --Count;
            } else if (Count >= length) {
                FTableRun = length;
                SendPlain(RunCode(length));
                Count -= length;
            } else {
                // The decoder extends the previous run by one pixel whatever this code is.
                ++FTableRun;
                SendPlain(Count == 1 ? FRunPixel : RunCode(Count));
                Count = 0;
            }
            length = FCount == 0 ? 1 : length + 1;
        }
        EndSequence();
    }

    void ClearOrRepeat(int64_t Count)
    {
        if (1 + TriangleCost(Count) < Count) {
            SendClear();
            FromClear(Count);
            return;
        }
        for (; Count > 0; --Count)
            SendPlain(FRunPixel);
    }

    void WithTable(int64_t Count)
    {
        int64_t repeats = Count / FTableRun;
        int64_t leftover = Count % FTableRun;
        int64_t leftoverCost = leftover > 0 ? 1 : 0;
        if (FCount + repeats + leftoverCost > FMaxCodes) {
            repeats = FMaxCodes - FCount;
            leftover = Count - repeats * FTableRun;
            leftoverCost = 1 + TriangleCost(leftover);
        }
        if (1 + TriangleCost(Count) < repeats + leftoverCost) {
            SendClear();
            FromClear(Count);
            return;
        }
        BeginSequence();
        const int32_t code = RunCode(FTableRun);
        for (; repeats > 0; --repeats)
            SendPlain(code);
        if (leftover > 0) {
            if (FJustCleared)
                FromClear(leftover);
            else
                SendPlain(leftover == 1 ? FRunPixel : RunCode(leftover));
        }
        EndSequence();
    }

    int32_t RunCode(int64_t Length) const { return FRunBase + static_cast<int32_t>(Length) - 2; }

    qm::TGIFCodePacker FPacker;
    const int32_t FInitWidth;
    const int32_t FClear;
    const int32_t FRunBase;
    const int32_t FInitBump;
    const int32_t FInitClearLimit;
    const int32_t FMaxCodes;
    int32_t FWidth = 0;
    int32_t FBump = 0;
    int32_t FClearLimit = 0;
    int32_t FCount = 0;
    bool FJustCleared = false;
    bool FInSequence = false;
    int64_t FTableRun = 0; // the longest run the decoder's table holds for FTablePixel
    uint8_t FTablePixel = 0;
    uint8_t FRunPixel = 0;
    int64_t FRunCount = 0;
};

} // namespace

void GIFNONLZWCompress(TStream* Stream, int32_t Height, int32_t Width, bool Interlaced, const uint8_t* Input,
                       int32_t BitsPerPixel)
{
    if (Stream == nullptr)
        return;
    const int32_t codeSize = qm::WriteGIFCodeSize(*Stream, BitsPerPixel);
    TRunEncoder encoder(Stream, codeSize);
    qm::ForEachStoredIndex(Input, Width, Height, Interlaced, codeSize, [&](uint8_t Index) { encoder.Pixel(Index); });
    encoder.Finish();
}
