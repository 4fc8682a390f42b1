// The library's allocators with their different failure behaviour, and the physical memory query.
#pragma once

#include <cstddef>
#include <cstdint>

// Zeroed memory from the system allocator; nil when there is none. Release with CVSystemFree (never free()).
// Blocks from qm::kMappedBlockThreshold on are mappings of their own, starting just past a huge-page boundary
// with huge pages advised, so that first writes into a fresh picture fault once per 2 MB, not once per page.
void* CVSystemAlloc(size_t size);
// Releases a CVSystemAlloc block (nil is allowed) and clears the variable.
void CVSystemFree(void*& p);

// Small requests (below CVAutoAllocSystemThreshold) come from the heap, not zeroed; larger ones, and small
// ones the heap cannot serve, from CVSystemAlloc, zeroed. The byte just before the block records which
// (CVAutoAllocHeapTag or CVAutoAllocSystemTag), and at least 3 bytes past its end are readable, so a
// 32-bit load at the last byte of a 24-bit pixel stays inside. Nil when no memory is left.
void* CVAutoAlloc(size_t n);
// Releases a CVAutoAlloc block by its tag (nil is allowed) and clears the variable.
void CVAutoFree(void*& p);

inline constexpr size_t CVAutoAllocSystemThreshold = 1048576;
inline constexpr uint8_t CVAutoAllocHeapTag = 0;
inline constexpr uint8_t CVAutoAllocSystemTag = 1;

// A heap block of Size bytes, nil instead of an out-of-memory exception (and for 0 bytes). Release with std::free.
void CVSilentGetMem(void*& p, size_t size);

namespace qm {

// Where CVSystemAlloc starts mapping blocks on their own: below it a huge page would save few faults and waste
// more of the block's share, and the heap's reuse of touched memory serves repeated requests well.
inline constexpr size_t kMappedBlockThreshold = size_t{4} << 20;

} // namespace qm

// Physical memory in bytes: available when Available, else the total; 0 when the system does not tell.
uint64_t CVGetMemory(bool Available);
