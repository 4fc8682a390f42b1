// The heap/system allocators with a tag before each automatic block, and the physical memory query.
#include "core/allocators.h"

#include "platform/base/system_info.h"

#include <cstdlib>
#include <new>

namespace {

// The tag sits in a whole alignment unit in front of the block, so the block keeps the alignment
// every allocator here guarantees; the tag is the unit's last byte, just before the block.
constexpr size_t kTagUnit = alignof(std::max_align_t);
// Readable bytes past the end of an automatic block (the block has always held n + 4 bytes with its tag).
constexpr size_t kTailSlack = 3;

// The heap and the system allocator must stay distinct: a block goes back to the one its tag names.
void* HeapAlloc(size_t size)
{
    return ::operator new(size, std::nothrow);
}

void HeapFree(void* block)
{
    ::operator delete(block);
}

uint8_t* TagBlock(void* block, uint8_t tag)
{
    if (block == nullptr)
        return nullptr;
    auto* bytes = static_cast<uint8_t*>(block);
    bytes[kTagUnit - 1] = tag;
    return bytes + kTagUnit;
}

} // namespace

void* CVSystemAlloc(size_t size)
{
    // calloc(0) may give nil, which would read as a failure; a zero request still gets a block.
    return std::calloc(size == 0 ? 1 : size, 1);
}

void CVSystemFree(void*& p)
{
    std::free(p);
    p = nullptr;
}

void* CVAutoAlloc(size_t n)
{
    if (n > SIZE_MAX - kTagUnit - kTailSlack)
        return nullptr;
    const size_t total = kTagUnit + n + kTailSlack;
    if (n < CVAutoAllocSystemThreshold) {
        if (uint8_t* block = TagBlock(HeapAlloc(total), CVAutoAllocHeapTag))
            return block;
    }
    return TagBlock(CVSystemAlloc(total), CVAutoAllocSystemTag);
}

void CVAutoFree(void*& p)
{
    if (p == nullptr)
        return;
    uint8_t* block = static_cast<uint8_t*>(p) - kTagUnit;
    // The variable is cleared for both kinds of block, so no caller keeps a pointer to freed memory.
    p = nullptr;
    if (block[kTagUnit - 1] == CVAutoAllocHeapTag) {
        HeapFree(block);
        return;
    }
    void* system = block;
    CVSystemFree(system);
}

void CVSilentGetMem(void*& p, size_t size)
{
    // As the class library's GetMem: a request of 0 bytes gives nil.
    p = size == 0 ? nullptr : std::malloc(size);
}

uint64_t CVGetMemory(bool Available)
{
    const auto status = qm::QueryMemoryStatus();
    if (!status)
        return 0;
    return Available ? status->AvailPhys : status->TotalPhys;
}
