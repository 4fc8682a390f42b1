// The class library's stream family: TStream, the handle and file streams, the memory streams.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <string>

// Seek origins. The word constants of the older form are the same values, so both spellings meet in one Seek.
// A value above soEnd is representable (the underlying type is a word); streams leave the position unchanged for it.
enum TSeekOrigin : uint16_t
{
    soBeginning = 0,
    soCurrent = 1,
    soEnd = 2
};
constexpr TSeekOrigin soFromBeginning = soBeginning;
constexpr TSeekOrigin soFromCurrent = soCurrent;
constexpr TSeekOrigin soFromEnd = soEnd;

// File open modes: fmCreate, or one access value combined with one share value. Share values are accepted
// and ignored (a POSIX file has no share lock); values the class library rejects are still rejected.
constexpr uint16_t fmCreate = 0xFFFF;
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;

class TStream : public TObject
{
public:
    // Read and Write return the number of bytes moved, which may be fewer than Count (never negative).
    virtual int32_t Read(void* Buffer, int32_t Count) = 0;
    virtual int32_t Write(const void* Buffer, int32_t Count) = 0;
    // Returns the new position; a handle stream returns -1 when the system refuses the move.
    virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
    // The base stream cannot change its size and ignores the call, as read-only streams do.
    virtual void SetSize(int64_t NewSize);
    // Asked through Seek, restoring the position afterwards.
    virtual int64_t GetSize();

    int64_t GetPosition() { return Seek(0, soCurrent); }
    void SetPosition(int64_t Pos) { Seek(Pos, soBeginning); }

    // Move exactly Count bytes or raise EReadError "Stream read error" / EWriteError with WriteFailure's text.
    void ReadBuffer(void* Buffer, int32_t Count);
    void WriteBuffer(const void* Buffer, int32_t Count);
    // Why the last write fell short: "Stream write error", or for a file the system's reason.
    virtual std::string WriteFailure() const;
    // Copies Count bytes from the source's position; a Count of 0 copies the whole source from its start.
    // Returns the number of bytes copied; a short source raises EReadError.
    int64_t CopyFrom(TStream* Source, int64_t Count);
};

// A stream over an open file descriptor. It does not close the descriptor: a subclass that opened it does.
class THandleStream : public TStream
{
public:
    explicit THandleStream(int AHandle) : FHandle(AHandle) {}
    int GetHandle() const { return FHandle; }

    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Write(const void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    // Truncates or extends the file and leaves the position at NewSize; raises EStreamError on failure.
    void SetSize(int64_t NewSize) override;
    int64_t GetSize() override;
    // "Cannot write "<file>": <the system's reason>" (without the name where the stream has none), once a write
    // fell short.
    std::string WriteFailure() const override;

protected:
    // The file written, for the failure's text.
    virtual const std::string& WrittenFileName() const;

    int FHandle;
    int FWriteError = 0; // errno of the last write that fell short
};

// A stream over a named file (UTF-8 name) that it opens and closes.
// Raises EFCreateError "Cannot create file "<full path>". <reason>" or EFOpenError "Cannot open file ...".
class TFileStream : public THandleStream
{
public:
    TFileStream(const std::string& AFileName, uint16_t Mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    const std::string& GetFileName() const { return FFileName; }

protected:
    const std::string& WrittenFileName() const override { return FFileName; }

private:
    std::string FFileName;
};

// Reading, seeking and saving over a block of memory that a subclass provides.
class TCustomMemoryStream : public TStream
{
public:
    int32_t Read(void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t GetSize() override { return FSize; }

    uint8_t* GetMemory() const { return FMemory; }
    void SaveToStream(TStream* Stream);
    void SaveToFile(const std::string& FileName);

protected:
    // Points the stream at a block it does not manage; the position is kept.
    void SetPointer(void* Ptr, int64_t Size);

    uint8_t* FMemory = nullptr;
    int64_t FSize = 0;
    // May lie before 0 or past the end after a seek; reads and writes there move nothing or fill the gap.
    int64_t FPosition = 0;
};

// A growable stream in memory. Bytes between the old end and a write past it read as zero.
class TMemoryStream : public TCustomMemoryStream
{
public:
    TMemoryStream() = default;
    ~TMemoryStream() override;
    TMemoryStream(const TMemoryStream&) = delete;
    TMemoryStream& operator=(const TMemoryStream&) = delete;

    int32_t Write(const void* Buffer, int32_t Count) override;
    // Keeps the position unless it lies past the new end, which then becomes the position.
    // Raises EOutOfMemory when the memory cannot be had.
    void SetSize(int64_t NewSize) override;

    void Clear();
    // Replaces the content by the whole of Stream (read from its start).
    void LoadFromStream(TStream* Stream);
    void LoadFromFile(const std::string& FileName);
    int64_t GetCapacity() const { return FCapacity; }

private:
    // The capacity SetSize gives a stream of Size bytes.
    static int64_t RoundedCapacity(int64_t Size);
    void SetCapacity(int64_t NewCapacity);

    int64_t FCapacity = 0;
};

namespace qm {

// Opens a file by the class library's mode word and returns its descriptor, raising EFCreateError or
// EFOpenError with the full path and the system's reason. Directories are refused like missing files. Opening for
// reading never waits (a pipe without a writer reads as empty).
// Handle streams of other kinds (wide-named, temporary) open through this so the rules and texts are one.
int OpenFileHandle(const std::string& FileName, uint16_t Mode);

// Raises what a file stream opened with Mode raises when the system refuses FileName with Error (an errno value):
// EFCreateError "Cannot create file "<full path>". <reason>" for fmCreate, else EFOpenError "Cannot open file ...".
[[noreturn]] void RaiseFileError(const std::string& FileName, uint16_t Mode, int Error);

} // namespace qm
