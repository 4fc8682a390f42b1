// Read-ahead and write-behind buffers over another stream, for readers that take a few bytes at a time.
#include "core/base/buffered_streams.h"

#include <algorithm>
#include <cstring>

#include "core/base/streams.h"
#include "platform/base/exceptions.h"

namespace {

// A buffer of no bytes would never advance; one byte is the smallest that works.
int32_t UsableBufferSize(int32_t size)
{
    return std::max<int32_t>(size, 1);
}

} // namespace

// ---------------------------------------------------------------------------------------------- read

TCVBufferedReadStream::TCVBufferedReadStream(TStream* Stream, int32_t BufferSize, bool Relative) : FStream(Stream)
{
    const int64_t position = FStream->GetPosition();
    FBasePosition = Relative ? position : 0;
    FStreamSize = FStream->GetSize();
    FPosition = position;
    AllocBufferSize(BufferSize);
}

void TCVBufferedReadStream::AllocBufferSize(int32_t Size)
{
    FBuffer.reset();
    FBufferSize = UsableBufferSize(Size);
    FBuffer = std::make_unique<uint8_t[]>(static_cast<size_t>(FBufferSize));
    LoadData();
}

void TCVBufferedReadStream::LoadData()
{
    FBufferPos = 0;
    FBufferFill = 0;
    // Before the start, or where the underlying stream cannot go, there is nothing to load.
    if (FPosition < 0 || FStream->Seek(FPosition, soBeginning) != FPosition)
        return;
    FBufferFill = std::max<int32_t>(FStream->Read(FBuffer.get(), FBufferSize), 0);
}

int32_t TCVBufferedReadStream::ReadPast(uint8_t* Buffer, int32_t Count)
{
    // The buffer is used up; it stays empty, so the next small read loads from where this one ends.
    FBufferPos = 0;
    FBufferFill = 0;
    if (FStream->Seek(FPosition, soBeginning) != FPosition)
        return 0;
    return std::max<int32_t>(FStream->Read(Buffer, Count), 0);
}

int32_t TCVBufferedReadStream::Read(void* Buffer, int32_t Count)
{
    if (FPosition < 0)
        return 0;
    // A read never passes the size taken at construction.
    const int64_t wanted = std::min<int64_t>(Count, FStreamSize - FPosition);
    if (wanted < 1)
        return 0;
    auto* dest = static_cast<uint8_t*>(Buffer);
    if (wanted == 1 && FBufferPos < FBufferFill) {
        *dest = FBuffer[static_cast<size_t>(FBufferPos)];
        ++FBufferPos;
        ++FPosition;
        return 1;
    }
    int32_t left = static_cast<int32_t>(wanted);
    int32_t done = 0;
    while (left > 0) {
        if (FBufferPos >= FBufferFill && left >= FBufferSize) {
            // A piece as large as the buffer goes straight into the caller's memory: staging it would only add a
            // copy and a call to the underlying stream for every buffer's worth.
            const int32_t piece = ReadPast(dest + done, left);
            if (piece == 0)
                break;
            FPosition += piece;
            done += piece;
            left -= piece;
            continue;
        }
        if (FBufferPos >= FBufferFill) {
            LoadData();
            // The underlying stream gave less than its size promised: deliver what there is.
            if (FBufferFill == 0)
                break;
        }
        const int32_t piece = std::min(left, FBufferFill - FBufferPos);
        std::memcpy(dest + done, FBuffer.get() + FBufferPos, static_cast<size_t>(piece));
        FBufferPos += piece;
        FPosition += piece;
        done += piece;
        left -= piece;
    }
    return done;
}

int32_t TCVBufferedReadStream::Write(const void* /*Buffer*/, int32_t /*Count*/)
{
    throw Exception("TCVBufferedReadStream cannot write!");
}

int64_t TCVBufferedReadStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    int64_t target = FPosition;
    switch (Origin) {
    case soBeginning:
        target = qm::AddStreamOffset(FBasePosition, Offset);
        break;
    case soCurrent:
        target = qm::AddStreamOffset(FPosition, Offset);
        break;
    case soEnd:
        target = qm::AddStreamOffset(FStreamSize, Offset);
        break;
    default:
        break;
    }
    if (target != FPosition) {
        FPosition = target;
        LoadData();
    }
    return FPosition - FBasePosition;
}

int64_t TCVBufferedReadStream::GetSize()
{
    return FStreamSize - FBasePosition;
}

// ---------------------------------------------------------------------------------------------- write

TCVBufferedWriteStream::TCVBufferedWriteStream(TStream* Stream, int32_t BufferSize)
    : FStream(Stream), FBufferSize(UsableBufferSize(BufferSize))
{
    FBuffer = std::make_unique<uint8_t[]>(static_cast<size_t>(FBufferSize));
}

TCVBufferedWriteStream::~TCVBufferedWriteStream()
{
    // A destructor cannot report; a later Write after a short flush would have returned 0.
    try {
        FlushData();
    } catch (...) {
    }
}

int32_t TCVBufferedWriteStream::Read(void* /*Buffer*/, int32_t /*Count*/)
{
    throw Exception("TCVBufferedWriteStream cannot read!");
}

int32_t TCVBufferedWriteStream::Write(const void* Buffer, int32_t Count)
{
    if (Count <= 0 || FFailed)
        return 0;
    const auto* src = static_cast<const uint8_t*>(Buffer);
    for (int32_t done = 0; done < Count;) {
        const int32_t piece = std::min(Count - done, FBufferSize - FBufferFill);
        std::memcpy(FBuffer.get() + FBufferFill, src + done, static_cast<size_t>(piece));
        FBufferFill += piece;
        done += piece;
        if (FBufferFill == FBufferSize) {
            FlushData();
            if (FFailed)
                return 0;
        }
    }
    return Count;
}

void TCVBufferedWriteStream::FlushData()
{
    if (FBufferFill <= 0)
        return;
    const int32_t fill = FBufferFill;
    FBufferFill = 0;
    if (FStream->Write(FBuffer.get(), fill) != fill)
        FFailed = true;
}

int64_t TCVBufferedWriteStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    FlushData();
    return FStream->Seek(Offset, Origin);
}
