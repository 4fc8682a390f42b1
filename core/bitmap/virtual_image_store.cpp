// The virtual image list's store: its temporary file, or the memory block that stands in for it.
#include "core/bitmap/virtual_image_store.h"

#include "platform/base/exceptions.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Stream reads and writes take 32-bit counts; large ranges go through in pieces of this size.
constexpr uint64_t kStreamPiece = uint64_t{1} << 20;

std::unique_ptr<uint8_t[]> NewZeroedBlock(uint64_t size)
{
    if (size > std::numeric_limits<size_t>::max())
        return nullptr;
    // Nothing of a store is ever left undefined: whatever an image does not overwrite reads as zero, in memory
    // as in a file, and no stale heap bytes reach a saved stream.
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[std::max<uint64_t>(size, 1)]());
    return block;
}

} // namespace

bool TCVVirtualImageStore::Create(uint64_t Size, const std::string& Prefix)
{
    Free();
    if (FFileBuffer.AllocateFile(Size, Prefix))
        return true;
    FMemory = NewZeroedBlock(Size);
    FMemorySize = FMemory ? Size : 0;
    return FMemory != nullptr;
}

bool TCVVirtualImageStore::Resize(uint64_t Size)
{
    if (FFileBuffer.IsAllocated())
        return FFileBuffer.ReAllocateFile(Size);
    if (!FMemory)
        return false;
    std::unique_ptr<uint8_t[]> block = NewZeroedBlock(Size);
    if (!block)
        return false;
    std::memcpy(block.get(), FMemory.get(), std::min(Size, FMemorySize));
    FMemory = std::move(block);
    FMemorySize = Size;
    return true;
}

uint64_t TCVVirtualImageStore::GetSize() const
{
    if (FFileBuffer.IsAllocated())
        return static_cast<uint64_t>(FFileBuffer.GetTempStream()->GetSize());
    return FMemorySize;
}

void TCVVirtualImageStore::Free()
{
    FFileBuffer.DeAllocate();
    FMemory.reset();
    FMemorySize = 0;
}

void* TCVVirtualImageStore::Map(uint64_t Position, uint64_t Size, TCVDataAccess Access)
{
    if (!IsCreated() || !FitsInside(Position, Size))
        return nullptr;
    if (FMemory)
        return FMemory.get() + Position;
    return FFileBuffer.Map(Position, Size, Access);
}

void TCVVirtualImageStore::UnMap(void* Pointer)
{
    // Memory mappings are the stored bytes themselves: there is nothing to write back.
    if (!FMemory)
        FFileBuffer.UnMap(Pointer);
}

void TCVVirtualImageStore::CopyTo(TStream* Dest, uint64_t Position, uint64_t Size)
{
    if (Size == 0)
        return;
    if (!FitsInside(Position, Size))
        throw EReadError("Stream read error");
    if (!FMemory) {
        FFileBuffer.CopyTo(Dest, Position, Size);
        return;
    }
    for (uint64_t done = 0; done < Size;) {
        const uint64_t chunk = std::min(kStreamPiece, Size - done);
        Dest->WriteBuffer(FMemory.get() + Position + done, static_cast<int32_t>(chunk));
        done += chunk;
    }
}

bool TCVVirtualImageStore::CopyFrom(TStream* Source, uint64_t Position, uint64_t Size)
{
    if (!IsCreated() || !FitsInside(Position, Size))
        return false;
    std::unique_ptr<uint8_t[]> buffer;
    if (!FMemory) {
        buffer.reset(new (std::nothrow) uint8_t[kStreamPiece]);
        if (!buffer)
            return false;
    }
    qm::TTempFile* file = FMemory ? nullptr : &FFileBuffer.GetTempStream()->File();
    for (uint64_t done = 0; done < Size;) {
        const uint64_t chunk = std::min(kStreamPiece, Size - done);
        uint8_t* target = FMemory ? FMemory.get() + Position + done : buffer.get();
        if (Source->Read(target, static_cast<int32_t>(chunk)) != static_cast<int32_t>(chunk))
            return false;
        const auto at = static_cast<int64_t>(Position + done);
        if (file != nullptr && file->WriteAt(at, target, static_cast<int64_t>(chunk)) != static_cast<int64_t>(chunk))
            return false;
        done += chunk;
    }
    return true;
}
