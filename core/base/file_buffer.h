// The delete-on-close temporary file stream and TCVFileBuffer, the file-backed store of large pixel buffers.
#pragma once

#include "platform/base/streams.h"
#include "platform/base/temp_file.h"
#include "platform/base/types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Whether a mapped block is read from the file (cvdRead) and written back when unmapped (cvdWrite).
enum TCVDataAccess_Item : uint8_t
{
    cvdRead,
    cvdWrite
};
QM_SET_ORDINALS(TCVDataAccess_Item, 2)
using TCVDataAccess = TSet<TCVDataAccess_Item>;

// A stream on a new file that disappears when the stream closes, or when the process ends however it ends.
class TCVTemporaryFileStream : public THandleStream
{
public:
    // Creates FileName, which must not exist yet (an existing file is never replaced or removed).
    // Raises EInOutError "Unable to create <FileName>" when the file cannot be made.
    explicit TCVTemporaryFileStream(const std::string& FileName);
    TCVTemporaryFileStream(const TCVTemporaryFileStream&) = delete;
    TCVTemporaryFileStream& operator=(const TCVTemporaryFileStream&) = delete;

    // Reserves the whole size on the disk, so writes inside it cannot fail later for want of space;
    // raises EStreamError, with the old size kept, when the disk cannot hold it.
    void SetSize(int64_t NewSize) override;

    qm::TTempFile& File() { return FFile; }

private:
    qm::TTempFile FFile;
};

// One block handed out by TCVFileBuffer::Map: a copy of Length bytes at Position of the file.
struct TCVFileBufferItem
{
    uint64_t Position = 0;
    uint64_t Length = 0;
    std::unique_ptr<uint8_t[]> Memory;
    TCVDataAccess Access;
};

// A temporary file whose byte ranges are copied into memory blocks on Map and written back on UnMap.
class TCVFileBuffer : public TObject
{
public:
    TCVFileBuffer() = default;
    ~TCVFileBuffer() override;
    TCVFileBuffer(const TCVFileBuffer&) = delete;
    TCVFileBuffer& operator=(const TCVFileBuffer&) = delete;

    // Creates a temporary file of exactly Size bytes, named Prefix-XXXXXXXX.tmp, in the library's temporary
    // folder, provided that 128,000,000 bytes stay free there after it. False, with nothing created, when the
    // disk lacks room or the file cannot be made. A file held before is given up first (DeAllocate).
    bool AllocateFile(uint64_t Size, const std::string& Prefix);
    // Grows (reserving the space) or truncates the file; false when no file is allocated or the disk lacks room.
    bool ReAllocateFile(uint64_t Size);
    bool IsAllocated() const { return FTempStream != nullptr; }
    // Unmaps every block (writing back those mapped for writing) and closes the file, which removes it.
    void DeAllocate();

    // A new block of Size bytes, read from the file at Position when Access holds cvdRead (bytes past the end
    // of the file read as zero); otherwise its contents are undefined. Nil when the memory cannot be had.
    // Mappings are independent copies, even of the same range.
    void* Map(uint64_t Position, uint64_t Size, TCVDataAccess Access);
    // Gives a block back, writing all of it to the file first when it was mapped with cvdWrite; overlapping
    // blocks therefore land in the order of the UnMap calls. A pointer that is not a mapped block is ignored.
    void UnMap(void* Pointer);
    // When a file is allocated: UnMap of the newest block until none is left.
    void UnMapAll();
    // Index of the mapped block at Pointer, -1 when none.
    int32_t IndexOf(const void* Pointer) const;

    // Copies [Position, Position + Size) of this file to the same place of Dest's file, when both have one.
    // Pending blocks of both are unmapped first. Stops early where the source file ends.
    // Raises EOutOfMemory when the copy buffer cannot be had.
    void CopyTo(TCVFileBuffer* Dest, uint64_t Position, uint64_t Size);
    // Copies [Position, Position + Size) of the file to Dest's current position, when a file is allocated.
    // A Size of 0 copies nothing. A range past the end of the file raises EReadError, as TStream::CopyFrom.
    void CopyTo(TStream* Dest, uint64_t Position, uint64_t Size);

    const std::string& GetTempFileName() const { return FTempFileName; }
    TCVTemporaryFileStream* GetTempStream() const { return FTempStream.get(); }
    int32_t GetMappedCount() const { return static_cast<int32_t>(FMappedBlocks.size()); }

private:
    void RemoveBlock(size_t index);

    std::string FTempFileName;
    std::unique_ptr<TCVTemporaryFileStream> FTempStream;
    std::vector<TCVFileBufferItem> FMappedBlocks; // in the order of mapping
};
