// The short-read and short-write rules every codec shares: exact reads that fail through the abort flag,
// pixel reads that zero what a cut file lacks, and writes of any length through SafeStreamWrite.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/base/defs.h"

class TStream;

namespace qm {

// Bytes between the stream's position and its end; 0 at or past the end.
int64_t StreamBytesLeft(TStream* Stream);

// Reads exactly Count bytes. When the stream holds fewer, the bytes it lacks are zeroed, the abort flag is
// set and the result is false. For headers, tables and anything whose absence means the file cannot be read.
bool ReadExact(TStream* Stream, void* Buffer, int64_t Count, TProgressRec& Progress);

// Reads up to Count bytes and zeroes the rest of the buffer; returns the bytes read. No failure: for pixel
// data, where a cut file keeps its missing rows zero.
int64_t ReadOrZero(TStream* Stream, void* Buffer, int64_t Count);

// Moves Count bytes forward, or sets the abort flag and returns false when fewer are left (the position is
// then unchanged).
bool SkipExact(TStream* Stream, int64_t Count, TProgressRec& Progress);

// Moves to Position (from the stream's start), or sets the abort flag and returns false when it lies past the
// end or before the start.
bool SeekWithin(TStream* Stream, int64_t Position, TProgressRec& Progress);

// Puts a stream back at the position it had when the keeper was made, on every way out of a scope.
class TStreamPositionKeeper
{
public:
    explicit TStreamPositionKeeper(TStream* Stream);
    ~TStreamPositionKeeper();
    TStreamPositionKeeper(const TStreamPositionKeeper&) = delete;
    TStreamPositionKeeper& operator=(const TStreamPositionKeeper&) = delete;

private:
    TStream* FStream;
    int64_t FPosition;
};

// Where a writer records a short write and learns to stop: the owner's abort flag, or its own when the
// progress record carries none.
class TCodecWriter
{
public:
    TCodecWriter(TStream* Stream, TProgressRec& Progress);
    TCodecWriter(const TCodecWriter&) = delete;
    TCodecWriter& operator=(const TCodecWriter&) = delete;

    // Writes Count bytes (in pieces of SafeStreamWrite's size) unless a write has already failed; false when
    // the stream took fewer, and from then on.
    bool Write(const void* Buffer, int64_t Count);
    bool Failed() const { return FAborting.load(std::memory_order_relaxed); }
    TStream* Stream() const { return FStream; }
    // The flag a short write sets, for coders that write through SafeStreamWrite themselves.
    std::atomic<bool>& AbortFlag() { return FAborting; }

private:
    TStream* FStream;
    std::atomic<bool> FOwnFlag{false};
    std::atomic<bool>& FAborting;
};

} // namespace qm
