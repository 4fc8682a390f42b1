#include "platform/base/movable_blocks.h"

#include <map>
#include <memory>
#include <mutex>
#include <new>

namespace qm {

namespace {

struct TBlock
{
    std::unique_ptr<uint8_t[]> Data;
    size_t Size = 0;
    int32_t Locks = 0;
};

// Blocks may be allocated by a scanning thread and freed by the user-interface thread.
struct TBlockTable
{
    std::mutex Lock;
    std::map<TBlockHandle, TBlock> Blocks;
    TBlockHandle Next = 1;
};

TBlockTable& Table()
{
    static TBlockTable table;
    return table;
}

TBlock* Find(TBlockTable& T, TBlockHandle Handle)
{
    const auto it = T.Blocks.find(Handle);
    return it == T.Blocks.end() ? nullptr : &it->second;
}

} // namespace

TBlockHandle AllocateBlock(size_t Size)
{
    TBlock block;
    // One byte at least, so that every live block has an address of its own.
    block.Data.reset(new (std::nothrow) uint8_t[Size == 0 ? 1 : Size]());
    if (!block.Data)
        return 0;
    block.Size = Size;
    TBlockTable& t = Table();
    const std::lock_guard guard(t.Lock);
    if (t.Next == 0) // every handle has been given out once
        return 0;
    const TBlockHandle handle = t.Next++;
    t.Blocks.emplace(handle, std::move(block));
    return handle;
}

uint8_t* LockBlock(TBlockHandle Handle)
{
    TBlockTable& t = Table();
    const std::lock_guard guard(t.Lock);
    TBlock* b = Find(t, Handle);
    if (b == nullptr)
        return nullptr;
    ++b->Locks;
    return b->Data.get();
}

bool UnlockBlock(TBlockHandle Handle)
{
    TBlockTable& t = Table();
    const std::lock_guard guard(t.Lock);
    TBlock* b = Find(t, Handle);
    if (b == nullptr || b->Locks == 0)
        return false;
    --b->Locks;
    return true;
}

size_t BlockSize(TBlockHandle Handle)
{
    TBlockTable& t = Table();
    const std::lock_guard guard(t.Lock);
    const TBlock* b = Find(t, Handle);
    return b == nullptr ? 0 : b->Size;
}

bool IsLiveBlock(TBlockHandle Handle)
{
    TBlockTable& t = Table();
    const std::lock_guard guard(t.Lock);
    return Find(t, Handle) != nullptr;
}

bool FreeBlock(TBlockHandle Handle)
{
    TBlockTable& t = Table();
    const std::lock_guard guard(t.Lock);
    return t.Blocks.erase(Handle) == 1;
}

} // namespace qm
