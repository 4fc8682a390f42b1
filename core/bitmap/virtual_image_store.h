// Where a virtual image list keeps the bytes of its images: a temporary file, or memory when no file can be had.
#pragma once

#include "core/base/file_buffer.h"
#include "platform/base/streams.h"

#include <cstdint>
#include <memory>
#include <string>

// One byte range per image, addressed by position as in a file. The list always works on a store: when the
// temporary file cannot be made (no disk space, no folder), the same bytes live in one memory block instead, so
// an image that is unmapped keeps its pixels either way.
class TCVVirtualImageStore
{
public:
    TCVVirtualImageStore() = default;
    TCVVirtualImageStore(const TCVVirtualImageStore&) = delete;
    TCVVirtualImageStore& operator=(const TCVVirtualImageStore&) = delete;

    // A temporary file of Size bytes named after Prefix, else Size bytes of memory; false when neither can be
    // had. A store held before is given up first.
    bool Create(uint64_t Size, const std::string& Prefix);
    bool IsCreated() const { return FFileBuffer.IsAllocated() || FMemory != nullptr; }
    bool InMemory() const { return FMemory != nullptr; }
    // Grows or cuts the store, keeping the bytes that still fit; new bytes read as zero. False, with the old
    // size kept, when the disk or the memory cannot hold the new size. Every mapping must be given back first.
    bool Resize(uint64_t Size);
    uint64_t GetSize() const;
    // Gives up the file or the memory; mapped blocks go with it.
    void Free();

    // Size bytes at Position: a copy read from the file (cvdRead) and written back on UnMap (cvdWrite), or,
    // in memory, the stored bytes themselves. Nil when the memory cannot be had or the range leaves the store.
    void* Map(uint64_t Position, uint64_t Size, TCVDataAccess Access);
    void UnMap(void* Pointer);

    // Writes [Position, Position + Size) to Dest at its position; raises the stream's errors.
    void CopyTo(TStream* Dest, uint64_t Position, uint64_t Size);
    // Fills [Position, Position + Size) from Source's position; false when Source holds fewer bytes or the range
    // leaves the store.
    bool CopyFrom(TStream* Source, uint64_t Position, uint64_t Size);

    const TCVFileBuffer& GetFileBuffer() const { return FFileBuffer; }

private:
    bool FitsInside(uint64_t Position, uint64_t Size) const
    {
        return Position <= GetSize() && Size <= GetSize() - Position;
    }

    TCVFileBuffer FFileBuffer;
    std::unique_ptr<uint8_t[]> FMemory;
    uint64_t FMemorySize = 0;
};
