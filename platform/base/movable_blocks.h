// Movable memory blocks reached by handle: what a source manager and its sources hand each other for containers,
// bitmaps and transfer buffers. A block is zero-filled when allocated; locking gives its address, which stays
// valid until the block is freed. Handles are never given out twice, so a freed handle stays refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qm {

// 0 is no block. 32 bits, as the handle fields of the records that carry them are.
using TBlockHandle = uint32_t;

// A zero-filled block of Size bytes (Size may be 0); 0 when the memory cannot be had.
TBlockHandle AllocateBlock(size_t Size);
// A block holding Bytes, taken over without a copy; 0 when no handle is left (Bytes is then dropped).
TBlockHandle AdoptBlock(std::vector<uint8_t>&& Bytes);
// The block's bytes, counted as one more lock; nullptr for a handle that is not a live block.
uint8_t* LockBlock(TBlockHandle Handle);
// One lock fewer; false for a handle that is not a live block or one not locked.
bool UnlockBlock(TBlockHandle Handle);
// The block's size; 0 for a handle that is not a live block.
size_t BlockSize(TBlockHandle Handle);
bool IsLiveBlock(TBlockHandle Handle);
// Frees the block (locked or not); false for a handle that is not a live block.
bool FreeBlock(TBlockHandle Handle);

// Locks a block for a scope and unlocks it on the way out; empty Bytes() for a handle that is not a live block.
class TLockedBlock
{
public:
    explicit TLockedBlock(TBlockHandle Handle) : FHandle(Handle), FData(LockBlock(Handle))
    {
        if (FData != nullptr)
            FSize = BlockSize(Handle);
    }
    ~TLockedBlock()
    {
        if (FData != nullptr)
            UnlockBlock(FHandle);
    }
    TLockedBlock(const TLockedBlock&) = delete;
    TLockedBlock& operator=(const TLockedBlock&) = delete;

    explicit operator bool() const { return FData != nullptr; }
    std::span<uint8_t> Bytes() const { return {FData, FData == nullptr ? 0 : FSize}; }

private:
    TBlockHandle FHandle;
    uint8_t* FData;
    size_t FSize = 0;
};

} // namespace qm
