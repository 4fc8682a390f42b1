// The codecs' short-read and short-write rules over TStream.
#include "codecs/common/codec_io.h"

#include <algorithm>
#include <cstring>

#include "core/base/progress.h"
#include "core/base/streams.h"

namespace qm {

namespace {

// TStream moves at most an int32 count per call.
constexpr int64_t kPiece = int64_t{1} << 30;

// Moves data between streams and memory in pieces that fit an int32 count, and settles what a
// short transfer means. Reads share one loop that gathers partial results until the stream gives
// nothing more; callers then zero the missing tail, and the strict ones also set the abort flag.
int64_t ReadSome(TStream* stream, uint8_t* buffer, int64_t count)
{
    int64_t done = 0;
    while (done < count) {
        const auto piece = static_cast<int32_t>(std::min(count - done, kPiece));
        const int32_t got = stream->Read(buffer + done, piece);
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

} // namespace

int64_t StreamBytesLeft(TStream* Stream)
{
    const int64_t left = Stream->GetSize() - Stream->GetPosition();
    return left > 0 ? left : 0;
}

bool ReadExact(TStream* Stream, void* Buffer, int64_t Count, TProgressRec& Progress)
{
    // A zero count succeeds without touching the stream; a negative one fails but leaves the abort
    // flag alone.
    if (Count <= 0)
        return Count == 0;
    auto* bytes = static_cast<uint8_t*>(Buffer);
    const int64_t got = ReadSome(Stream, bytes, Count);
    if (got == Count)
        return true;
    std::memset(bytes + got, 0, static_cast<size_t>(Count - got));
    SetAborted(Progress);
    return false;
}

int64_t ReadOrZero(TStream* Stream, void* Buffer, int64_t Count)
{
    if (Count <= 0)
        return 0;
    auto* bytes = static_cast<uint8_t*>(Buffer);
    const int64_t got = ReadSome(Stream, bytes, Count);
    if (got < Count)
        std::memset(bytes + got, 0, static_cast<size_t>(Count - got));
    return got;
}

bool SkipExact(TStream* Stream, int64_t Count, TProgressRec& Progress)
{
    if (Count < 0 || Count > StreamBytesLeft(Stream)) {
        SetAborted(Progress);
        return false;
    }
    if (Count > 0)
        Stream->Seek(Count, soCurrent);
    return true;
}

bool SeekWithin(TStream* Stream, int64_t Position, TProgressRec& Progress)
{
    // A position equal to the size is accepted, so a seek to the very end succeeds.
    if (Position < 0 || Position > Stream->GetSize()) {
        SetAborted(Progress);
        return false;
    }
    Stream->Seek(Position, soBeginning);
    return true;
}

// FAborting is a reference, so without a caller's flag it binds to this object's own FOwnFlag; a
// copy would still refer to the original's flag.
TCodecWriter::TCodecWriter(TStream* Stream, TProgressRec& Progress)
    : FStream(Stream), FAborting(Progress.AbortFlag != nullptr ? *Progress.AbortFlag : FOwnFlag)
{
}

bool TCodecWriter::Write(const void* Buffer, int64_t Count)
{
    const auto* bytes = static_cast<const uint8_t*>(Buffer);
    // A count of 2.5 GiB goes out as pieces of 1, 1 and 0.5 GiB. The flag is tested before each
    // piece, so one already set on entry means nothing is written.
    for (int64_t done = 0; done < Count && !Failed(); done += kPiece)
        SafeStreamWrite(FStream, FAborting, bytes + done, static_cast<int32_t>(std::min(Count - done, kPiece)));
    return !Failed();
}

TStreamPositionKeeper::TStreamPositionKeeper(TStream* Stream) : FStream(Stream), FPosition(Stream->GetPosition()) {}

// The stream must outlive the keeper, since it is used here.
TStreamPositionKeeper::~TStreamPositionKeeper()
{
    FStream->SetPosition(FPosition);
}

} // namespace qm
