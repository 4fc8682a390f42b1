// Movable memory blocks reached by handle: what a source manager and its sources hand each other for containers,
// bitmaps and transfer buffers. A block is zero-filled when allocated; locking gives its address, which stays
// valid until the block is freed. Handles are never given out twice, so a freed handle stays refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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
// Frees the block (locked or not); false for a handle that is not a live block. A TLockedBlock still holding it
// keeps its bytes until it goes.
bool FreeBlock(TBlockHandle Handle);

// A block's bytes shared with whoever locked it, and its size; empty for a handle that is not a live block.
struct TSharedBlock
{
    std::shared_ptr<std::vector<uint8_t>> Storage;
    size_t Size = 0;
};
// LockBlock for a holder that may outlive the block's handle (another thread frees it).
TSharedBlock LockSharedBlock(TBlockHandle Handle);

// Locks a block for a scope and unlocks it on the way out; empty Bytes() for a handle that is not a live block.
class TLockedBlock
{
public:
    explicit TLockedBlock(TBlockHandle Handle) : FHandle(Handle), FBlock(LockSharedBlock(Handle)) {}
    ~TLockedBlock()
    {
        if (FBlock.Storage)
            UnlockBlock(FHandle);
    }
    TLockedBlock(const TLockedBlock&) = delete;
    TLockedBlock& operator=(const TLockedBlock&) = delete;

    explicit operator bool() const { return FBlock.Storage != nullptr; }
    std::span<uint8_t> Bytes() const
    {
        return FBlock.Storage ? std::span<uint8_t>(FBlock.Storage->data(), FBlock.Size) : std::span<uint8_t>();
    }

private:
    TBlockHandle FHandle;
    TSharedBlock FBlock;
};

} // namespace qm
