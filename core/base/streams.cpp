// The library's own streams (file by name, read-only memory, counting), the safe write and the stored string layouts.
#include "core/base/streams.h"
#include "core/base/stream_fields.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include <unistd.h>

#include "platform/base/exceptions.h"
#include "platform/base/lists.h"

// ---------------------------------------------------------------------------------------------- file

namespace {

// The bits of the mode word that name the access and the sharing; the rest never mattered for this stream.
uint16_t FileModeBits(uint16_t mode)
{
    return mode == fmCreate ? mode : static_cast<uint16_t>(mode & 0xF3u);
}

} // namespace

TCVWideFileStream::TCVWideFileStream(const std::string& FileName, uint16_t Mode)
    : THandleStream(qm::OpenFileHandle(FileName, FileModeBits(Mode)))
{
}

TCVWideFileStream::~TCVWideFileStream()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

// ---------------------------------------------------------------------------------------------- memory

TCVMemStream::TCVMemStream(const void* Memory, int32_t Size)
{
    // Never written through: Write and SetSize below store nothing.
    SetPointer(const_cast<void*>(Memory), std::max<int32_t>(Size, 0));
}

void TCVMemStream::SetSize(int64_t /*NewSize*/) {}

int32_t TCVMemStream::Write(const void* /*Buffer*/, int32_t /*Count*/)
{
    return 0;
}

// ---------------------------------------------------------------------------------------------- counting

int64_t qm::AddStreamOffset(int64_t Position, int64_t Offset)
{
    int64_t sum = 0;
    if (!__builtin_add_overflow(Position, Offset, &sum))
        return sum;
    return Offset > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

void qm::WriteStreamU8(TStream* Stream, uint8_t Value)
{
    Stream->WriteBuffer(&Value, 1);
}

void qm::WriteStreamI32(TStream* Stream, int32_t Value)
{
    const auto u = static_cast<uint32_t>(Value);
    const std::array<uint8_t, 4> bytes{static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
                                       static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)};
    Stream->WriteBuffer(bytes.data(), 4);
}

uint8_t qm::ReadStreamU8(TStream* Stream)
{
    uint8_t value = 0;
    Stream->ReadBuffer(&value, 1);
    return value;
}

int32_t qm::ReadStreamI32(TStream* Stream)
{
    std::array<uint8_t, 4> bytes{};
    Stream->ReadBuffer(bytes.data(), 4);
    return static_cast<int32_t>(uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
                                uint32_t{bytes[3]} << 24);
}

int64_t qm::StreamBytesLeft(TStream& Stream)
{
    return std::max<int64_t>(0, Stream.GetSize() - Stream.GetPosition());
}

bool qm::ReadExactly(TStream& Stream, std::vector<uint8_t>& Into, int64_t Count)
{
    if (Count < 0 || Count > StreamBytesLeft(Stream) || Count > std::numeric_limits<int32_t>::max())
        return false;
    Into.resize(static_cast<size_t>(Count));
    return Count == 0 || Stream.Read(Into.data(), static_cast<int32_t>(Count)) == static_cast<int32_t>(Count);
}

void qm::CheckStoredLength(TStream* Stream, int64_t Length)
{
    if (Length < 0 || Length > Stream->GetSize() - Stream->GetPosition())
        throw EReadError("Stream read error");
}

void TNulStream::Advance(int64_t Position)
{
    FPosition = Position;
    FSize = std::max(FSize, FPosition);
}

int32_t TNulStream::Read(void* /*Buffer*/, int32_t Count)
{
    if (Count <= 0)
        return 0;
    Advance(qm::AddStreamOffset(FPosition, Count));
    return Count;
}

int32_t TNulStream::Write(const void* /*Buffer*/, int32_t Count)
{
    if (Count <= 0)
        return 0;
    Advance(qm::AddStreamOffset(FPosition, Count));
    return Count;
}

int64_t TNulStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    switch (Origin) {
    case soBeginning:
        Advance(Offset);
        break;
    case soCurrent:
        Advance(qm::AddStreamOffset(FPosition, Offset));
        break;
    case soEnd:
        FPosition = qm::AddStreamOffset(FSize, Offset);
        break;
    default:
        break;
    }
    return FPosition;
}

// ---------------------------------------------------------------------------------------------- safe write

void SafeStreamWrite(TStream* Stream, std::atomic<bool>& Aborting, const void* Buffer, int32_t Count)
{
    if (Stream->Write(Buffer, Count) < Count)
        Aborting = true;
}

// ---------------------------------------------------------------------------------------------- strings

namespace {

// A stored length is read before the bytes it announces; this much is taken at a time, so a damaged length
// costs at most one piece of memory beyond the bytes really there.
constexpr int64_t kLoadPiece = int64_t{1} << 20;
constexpr int32_t kWritePiece = int32_t{1} << 16;

// The stored length of a count of elements; a string too long for the layout cannot be saved.
int32_t StoredLength(size_t count)
{
    if (count > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw EWriteError("Stream write error");
    return static_cast<int32_t>(count);
}

// A stored length as read; negative lengths only come from damaged data.
int64_t CheckedLength(int32_t n)
{
    if (n < 0)
        throw EReadError("Stream read error");
    return n;
}

// Reads exactly byteCount bytes into a fresh string, growing it only as the bytes arrive.
std::string ReadBytes(TStream* stream, int64_t byteCount)
{
    std::string out;
    while (static_cast<int64_t>(out.size()) < byteCount) {
        const auto old = static_cast<int64_t>(out.size());
        const int64_t piece = std::min(byteCount - old, kLoadPiece);
        out.resize(static_cast<size_t>(old + piece));
        stream->ReadBuffer(out.data() + old, static_cast<int32_t>(piece));
    }
    return out;
}

} // namespace

void SaveStringToStream(TStream* Stream, const std::string& S)
{
    const int32_t n = StoredLength(S.size());
    qm::WriteStreamI32(Stream, n);
    Stream->WriteBuffer(S.data(), n);
}

void LoadStringFromStream(TStream* Stream, std::string& S)
{
    S = ReadBytes(Stream, CheckedLength(qm::ReadStreamI32(Stream)));
}

void SaveStringToStreamW(TStream* Stream, const std::u16string& S)
{
    qm::WriteStreamI32(Stream, StoredLength(S.size()));
    std::array<uint8_t, kWritePiece> bytes{};
    for (size_t i = 0; i < S.size();) {
        const size_t units = std::min(S.size() - i, bytes.size() / 2);
        for (size_t k = 0; k < units; ++k) {
            bytes[2 * k] = static_cast<uint8_t>(S[i + k]);
            bytes[2 * k + 1] = static_cast<uint8_t>(S[i + k] >> 8);
        }
        Stream->WriteBuffer(bytes.data(), static_cast<int32_t>(units * 2));
        i += units;
    }
}

void LoadStringFromStreamW(TStream* Stream, std::u16string& S)
{
    const std::string bytes = ReadBytes(Stream, CheckedLength(qm::ReadStreamI32(Stream)) * 2);
    std::u16string out(bytes.size() / 2, u'\0');
    for (size_t k = 0; k < out.size(); ++k)
        out[k] =
            static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * k]) | static_cast<uint8_t>(bytes[2 * k + 1]) << 8);
    S = std::move(out);
}

void SaveStringListToStream(TStream* Stream, const TStringList* List)
{
    qm::WriteStreamI32(Stream, List->GetCount());
    for (int32_t i = 0; i < List->GetCount(); ++i)
        SaveStringToStream(Stream, List->GetStrings(i));
}

void LoadStringListFromStream(TStream* Stream, TStringList* List)
{
    const int64_t count = CheckedLength(qm::ReadStreamI32(Stream));
    // Every string is read before the list changes, so damaged data leaves the old contents in place.
    // Each string takes at least its four length bytes, so a damaged count runs out of stream, not memory.
    std::vector<std::string> strings;
    for (int64_t i = 0; i < count; ++i) {
        std::string s;
        LoadStringFromStream(Stream, s);
        strings.push_back(std::move(s));
    }
    List->Clear();
    for (const auto& s : strings)
        List->Add(s);
}
