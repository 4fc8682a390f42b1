// The heap/system allocators with a tag before each automatic block, large system blocks mapped straight from
// the kernel on huge pages, and the physical memory query.
#include "core/base/allocators.h"

#include "core/base/allocation_account.h"
#include "platform/base/system_info.h"

#include <cstdlib>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define QM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_ASAN 1
#endif
#endif
#if defined(QM_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace {

// The tag sits in a whole alignment unit in front of the block, so the block keeps the alignment
// every allocator here guarantees; the tag is the unit's last byte, just before the block.
constexpr size_t kTagUnit = alignof(std::max_align_t);
// Readable bytes past the end of an automatic block (the block has always held n + 4 bytes with its tag).
constexpr size_t kTailSlack = 3;

// The heap and the system allocator must stay distinct: a block goes back to the one its tag names. Nil when the
// heap has no block or the thread's account refuses it; Refused tells the second, where the system allocator
// must not be asked instead.
void* HeapAlloc(size_t size, bool& refused)
{
    void* block = std::malloc(size);
    refused = !qm::ChargeHeapBlock(block);
    if (refused) {
        std::free(block);
        return nullptr;
    }
    return block;
}

void HeapFree(void* block)
{
    qm::ReleaseHeapBlock(block);
    std::free(block);
}

// A system block carries a header unit in front of it: the length of its mapping, or 0 for a heap block. A whole
// alignment unit, so that the block keeps calloc's alignment.
constexpr size_t kHeaderUnit = alignof(std::max_align_t);
static_assert(kHeaderUnit >= sizeof(size_t));

// A fresh picture's first writes into several megabytes of new pages used to cost more than decoding it: one
// kernel fault per 4 KB page. Large blocks are mapped on their own, aligned to a huge page and marked for huge
// pages, so that one fault serves this many bytes.
constexpr size_t kHugePage = size_t{2} << 20;

size_t RoundUp(size_t value, size_t unit)
{
    return (value + unit - 1) / unit * unit;
}

size_t PageSize()
{
    static const auto size = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

// The mapping's length for Bytes: whole pages, and a whole huge page at the end when the last one would be at
// least half used. Only a huge page wholly inside the mapping is used as one; the tail past the last one goes
// page by page, which costs a fault per page but no unused memory. So the waste stays below half a huge page.
size_t MappingLength(size_t bytes)
{
    const size_t pages = RoundUp(bytes, PageSize());
    return pages % kHugePage >= kHugePage / 2 ? RoundUp(pages, kHugePage) : pages;
}

// Bytes past the block's end but inside its mapping are no one's: the sanitizer reports a touch of them as it
// would past a heap block. They must be handed back before the mapping goes, as a later mapping may reuse them.
void PoisonTail([[maybe_unused]] uint8_t* from, [[maybe_unused]] size_t length)
{
#if defined(QM_ASAN)
    ASAN_POISON_MEMORY_REGION(from, length);
#endif
}

void UnpoisonMapping([[maybe_unused]] void* base, [[maybe_unused]] size_t length)
{
#if defined(QM_ASAN)
    ASAN_UNPOISON_MEMORY_REGION(base, length);
#endif
}

// An anonymous mapping of Length bytes (page multiple) starting on a huge-page boundary: mapped with a huge page
// to spare, then trimmed at both ends. Anonymous pages come zeroed. Nil when the system refuses.
void* MapAligned(size_t length)
{
    if (length > SIZE_MAX - kHugePage)
        return nullptr;
    const size_t spare = length + kHugePage;
    void* mapped = ::mmap(nullptr, spare, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    auto* raw = static_cast<uint8_t*>(mapped);
    const auto address = reinterpret_cast<uintptr_t>(raw);
    auto* base = raw + (kHugePage - address % kHugePage) % kHugePage;
    if (base != raw)
        ::munmap(raw, static_cast<size_t>(base - raw));
    const size_t after = static_cast<size_t>(raw + spare - (base + length));
    if (after != 0)
        ::munmap(base + length, after);
#if defined(MADV_HUGEPAGE)
    // Only advice: without transparent huge pages the block works as well, page by page.
    ::madvise(base, length, MADV_HUGEPAGE);
#endif
    return base;
}

// A large zeroed block: the header unit at the start of its own mapping, the block right behind it.
void* MappedAlloc(size_t size)
{
    if (size > SIZE_MAX - kHeaderUnit - kHugePage)
        return nullptr;
    const size_t length = MappingLength(kHeaderUnit + size);
    auto* base = static_cast<uint8_t*>(MapAligned(length));
    if (base == nullptr)
        return nullptr;
    std::memcpy(base, &length, sizeof length);
    uint8_t* block = base + kHeaderUnit;
    PoisonTail(block + size, length - kHeaderUnit - size);
    return block;
}

// A small zeroed block from the heap, with its header saying so.
void* HeapSystemAlloc(size_t size)
{
    // calloc(0) may give nil, which would read as a failure: the header makes every request at least a unit.
    if (size > SIZE_MAX - kHeaderUnit)
        return nullptr;
    auto* base = static_cast<uint8_t*>(std::calloc(kHeaderUnit + size, 1));
    return base == nullptr ? nullptr : base + kHeaderUnit;
}

// What a system block costs its account: its whole mapping, or the heap block that holds it.
int64_t SystemBlockBytes(uint8_t* base)
{
    size_t length = 0;
    std::memcpy(&length, base, sizeof length);
    return length != 0 ? static_cast<int64_t>(length) : -1;
}

bool ChargeSystemBlock(uint8_t* base)
{
    const int64_t mapped = SystemBlockBytes(base);
    return mapped < 0 ? qm::ChargeHeapBlock(base) : qm::ChargeAllocation(mapped);
}

void ReleaseSystemBlock(uint8_t* base)
{
    const int64_t mapped = SystemBlockBytes(base);
    if (mapped < 0)
        qm::ReleaseHeapBlock(base);
    else
        qm::ReleaseAllocation(mapped);
}

void FreeSystemBlock(uint8_t* base)
{
    size_t length = 0;
    std::memcpy(&length, base, sizeof length);
    if (length == 0) {
        std::free(base);
        return;
    }
    UnpoisonMapping(base, length);
    ::munmap(base, length);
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
    auto* block = static_cast<uint8_t*>(size >= qm::kMappedBlockThreshold ? MappedAlloc(size) : HeapSystemAlloc(size));
    if (block == nullptr)
        return nullptr;
    if (!ChargeSystemBlock(block - kHeaderUnit)) {
        FreeSystemBlock(block - kHeaderUnit);
        return nullptr;
    }
    return block;
}

void CVSystemFree(void*& p)
{
    if (p == nullptr)
        return;
    uint8_t* base = static_cast<uint8_t*>(p) - kHeaderUnit;
    p = nullptr;
    ReleaseSystemBlock(base);
    FreeSystemBlock(base);
}

void* CVAutoAlloc(size_t n)
{
    if (n > SIZE_MAX - kTagUnit - kTailSlack)
        return nullptr;
    const size_t total = kTagUnit + n + kTailSlack;
    if (n < CVAutoAllocSystemThreshold) {
        bool refused = false;
        if (uint8_t* block = TagBlock(HeapAlloc(total, refused), CVAutoAllocHeapTag))
            return block;
        if (refused)
            return nullptr;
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
    // Its blocks go back through std::free, which no account sees: the account weighs such a block when it is made
    // (and may refuse it) but does not hold it.
    if (!qm::ChargeHeapBlock(p)) {
        std::free(p);
        p = nullptr;
        return;
    }
    qm::ReleaseHeapBlock(p);
}

uint64_t CVGetMemory(bool Available)
{
    const auto status = qm::QueryMemoryStatus();
    if (!status)
        return 0;
    return Available ? status->AvailPhys : status->TotalPhys;
}

// The batch this file may be compiled in goes on after it.
#undef QM_ASAN
