#include "platform/base/movable_blocks.h"

#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

namespace qm {

namespace {

struct TBlock
{
    // Never empty, so that every live block has an address of its own. Shared with the scoped locks, so that a
    // block freed by one thread while another holds it locked is dropped only when that lock goes.
    std::shared_ptr<std::vector<uint8_t>> Data;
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

TBlockHandle Keep(TBlock Block)
{
    TBlockTable& t = Table();
    const std::lock_guard guard(t.Lock);
    if (t.Next == 0) // every handle has been given out once
        return 0;
    const TBlockHandle handle = t.Next++;
    t.Blocks.emplace(handle, std::move(Block));
    return handle;
}

} // namespace

TBlockHandle AllocateBlock(size_t Size)
{
    TBlock block;
    try {
        block.Data = std::make_shared<std::vector<uint8_t>>(Size == 0 ? 1 : Size);
    } catch (const std::bad_alloc&) {
        return 0;
    } catch (const std::length_error&) {
        return 0;
    }
    block.Size = Size;
    return Keep(std::move(block));
}

TBlockHandle AdoptBlock(std::vector<uint8_t>&& Bytes)
{
    TBlock block;
    block.Size = Bytes.size();
    if (Bytes.empty())
        Bytes.push_back(0);
    try {
        block.Data = std::make_shared<std::vector<uint8_t>>(std::move(Bytes));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return Keep(std::move(block));
}

TSharedBlock LockSharedBlock(TBlockHandle Handle)
{
    TBlockTable& t = Table();
    const std::lock_guard guard(t.Lock);
    TBlock* b = Find(t, Handle);
    if (b == nullptr)
        return {};
    ++b->Locks;
    return {b->Data, b->Size};
}

uint8_t* LockBlock(TBlockHandle Handle)
{
    const TSharedBlock block = LockSharedBlock(Handle);
    return block.Storage ? block.Storage->data() : nullptr;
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
