// The library's own streams (file by name, read-only memory, counting), the safe write and the stored string layouts.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/streams.h"

class TStringList;

// The file stream behind every load and save by name (UTF-8). Mode is fmCreate or an access value (low two
// bits) with a share value (bits 4-7); other bits are ignored. Raises EFCreateError "Cannot create file
// "<full path>". <reason>" or EFOpenError "Cannot open file ...", leaving nothing open.
class TCVWideFileStream : public THandleStream
{
public:
    TCVWideFileStream(const std::string& FileName, uint16_t Mode);
    ~TCVWideFileStream() override;
    TCVWideFileStream(const TCVWideFileStream&) = delete;
    TCVWideFileStream& operator=(const TCVWideFileStream&) = delete;
};

// A read-only stream over Size bytes of the caller's memory, which must outlive it. Writes store nothing and
// return 0; size changes are ignored. A negative Size gives an empty stream.
class TCVMemStream : public TCustomMemoryStream
{
public:
    TCVMemStream(const void* Memory, int32_t Size);

    void SetSize(int64_t NewSize) override;
    int32_t Write(const void* Buffer, int32_t Count) override;
};

// Stores nothing and only counts: its size is the largest position reached, which is what a save would write.
class TNulStream : public TStream
{
public:
    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Write(const void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    // Read directly: asking through Seek would move back from the end and so grow the size.
    int64_t GetSize() override { return FSize; }

private:
    void Advance(int64_t Position);

    int64_t FPosition = 0;
    int64_t FSize = 0;
};

// Writes Count bytes; when the stream takes fewer, sets Aborting (never clears it). What was written stays.
void SafeStreamWrite(TStream* Stream, std::atomic<bool>& Aborting, const void* Buffer, int32_t Count);

// Strings inside the library's stream formats: an int32 length, then the bytes (wide: the UTF-16LE code units),
// no terminator. Saving raises EWriteError "Stream write error" when the stream takes less. Loading raises
// EReadError "Stream read error" on a negative length or when the stream holds fewer bytes than the length
// says; no more memory than the bytes actually present is taken, and the target is left unchanged on failure.
void SaveStringToStream(TStream* Stream, const std::string& S);
void LoadStringFromStream(TStream* Stream, std::string& S);
void SaveStringToStreamW(TStream* Stream, const std::u16string& S);
void LoadStringFromStreamW(TStream* Stream, std::u16string& S);

// An int32 count, then each string as SaveStringToStream. Loading replaces the list's contents.
void SaveStringListToStream(TStream* Stream, const TStringList* List);
void LoadStringListFromStream(TStream* Stream, TStringList* List);

namespace qm {

// Position + Offset for the streams' seeks; offsets come from file data, so a sum past the 64-bit range
// stops at its edge instead of wrapping.
int64_t AddStreamOffset(int64_t Position, int64_t Offset);

// The bytes after the stream's position (0 at or past its end).
int64_t StreamBytesLeft(TStream& Stream);

// Reads exactly Count bytes into Into; false when the stream holds fewer (Into then holds nothing promised). A
// count is checked against the stream before anything of its size is allocated.
bool ReadExactly(TStream& Stream, std::vector<uint8_t>& Into, int64_t Count);

// A length read from a stream, checked before anything of that size is allocated: raises EReadError
// "Stream read error" when it is negative or more than the bytes left after the stream's position.
void CheckStoredLength(TStream* Stream, int64_t Length);

} // namespace qm
