// Read-ahead and write-behind buffers over another stream, for readers that take a few bytes at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/streams.h"

// Reads through a buffer of BufferSize bytes; a read of at least that much, once the buffer is used up, goes to the
// underlying stream in one piece. Its size is the underlying stream's size at construction; a relative stream puts
// its position 0 at the underlying position at construction. Writing raises.
// The underlying stream must not be used directly while this stream is alive.
class TCVBufferedReadStream : public TStream
{
public:
    TCVBufferedReadStream(TStream* Stream, int32_t BufferSize, bool Relative);
    TCVBufferedReadStream(const TCVBufferedReadStream&) = delete;
    TCVBufferedReadStream& operator=(const TCVBufferedReadStream&) = delete;

    int32_t Read(void* Buffer, int32_t Count) override;
    // Raises Exception "TCVBufferedReadStream cannot write!".
    int32_t Write(const void* Buffer, int32_t Count) override;
    // Any move, even inside the buffer, reloads the buffer from the new position.
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    // The size seen from this stream's origin, without moving the underlying stream.
    int64_t GetSize() override;

    // Replaces the buffer by one of Size bytes (at least 1) and loads it.
    void AllocBufferSize(int32_t Size);
    // Fills the buffer from the underlying stream at the current position.
    void LoadData();

    // The stream read through, and where this stream's position 0 lies in it.
    TStream* Source() const { return FStream; }
    int64_t BasePosition() const { return FBasePosition; }

private:
    // Count bytes from the current position straight into Buffer, leaving the buffer empty; what was read.
    int32_t ReadPast(uint8_t* Buffer, int32_t Count);

    TStream* FStream;
    int32_t FBufferSize = 0;
    std::unique_ptr<uint8_t[]> FBuffer;
    int64_t FPosition = 0;     // underlying position of the next byte to deliver
    int32_t FBufferPos = 0;    // index in the buffer of that byte
    int32_t FBufferFill = 0;   // bytes the last load delivered; the rest of the buffer holds nothing
    int64_t FStreamSize = 0;   // taken at construction, never refreshed
    int64_t FBasePosition = 0; // underlying position of this stream's position 0
};

// Collects writes in a buffer of BufferSize bytes and hands them on when it is full, on Seek and on
// destruction. Reading raises. Once the underlying stream refuses part of a flush, every later Write
// returns 0, so that the writer's short-write check sees the loss.
class TCVBufferedWriteStream : public TStream
{
public:
    TCVBufferedWriteStream(TStream* Stream, int32_t BufferSize);
    ~TCVBufferedWriteStream() override;
    TCVBufferedWriteStream(const TCVBufferedWriteStream&) = delete;
    TCVBufferedWriteStream& operator=(const TCVBufferedWriteStream&) = delete;

    // Raises Exception "TCVBufferedWriteStream cannot read!".
    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Write(const void* Buffer, int32_t Count) override;
    // Flushes, then seeks the underlying stream; reading the position therefore flushes.
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;

    void FlushData();

private:
    TStream* FStream;
    std::unique_ptr<uint8_t[]> FBuffer;
    int32_t FBufferSize;
    int32_t FBufferFill = 0;
    bool FFailed = false;
};
