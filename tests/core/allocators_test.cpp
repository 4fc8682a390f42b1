/*
 * Checks the allocation functions at their edges: the size where CVAutoAlloc changes from heap to
 * system memory, zero and huge sizes, and freeing nil. Blocks from CVAutoAlloc carry a tag byte
 * just before the pointer, which tells the two kinds apart. The free functions take the caller's
 * variable and set it to nil. The last test swaps in its own memory query and has to restore the
 * system's, since that setting outlives the test.
 */
#include "core/allocators.h"

#include "platform/base/system_info.h"

#include "support/failing_allocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

// 2 to the power 46 bytes, 64 TiB.
constexpr size_t kHuge = size_t{1} << 46;

// Valid only for a live block from CVAutoAlloc, as it reads the byte before the pointer.
uint8_t TagOf(void* p)
{
    return static_cast<uint8_t*>(p)[-1];
}

} // namespace

TEST(Allocators, AutoAllocTakesHeapBelowOneMegabyteAndZeroedSystemMemoryFromIt)
{
    struct Case
    {
        size_t size;
        uint8_t tag;
    };
    for (const Case c : {Case{0, CVAutoAllocHeapTag}, Case{1048575, CVAutoAllocHeapTag},
                         Case{1048576, CVAutoAllocSystemTag}, Case{3000000, CVAutoAllocSystemTag}}) {
        void* p = CVAutoAlloc(c.size);
        ASSERT_NE(p, nullptr) << c.size;
        EXPECT_EQ(TagOf(p), c.tag) << c.size;
        // The tag byte does not cost the block its alignment.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u) << c.size;
        auto* bytes = static_cast<uint8_t*>(p);
        if (c.tag == CVAutoAllocSystemTag) {
            EXPECT_TRUE(std::all_of(bytes, bytes + c.size + 3, [](uint8_t b) { return b == 0; })) << c.size;
        }
        // The whole block and the 3 bytes of slack behind it are the caller's (AddressSanitizer watches).
        std::memset(bytes, 0xA5, c.size + 3);
        CVAutoFree(p);
        EXPECT_EQ(p, nullptr) << c.size;
    }
}

TEST(Allocators, FreeingNilIsHarmless)
{
    void* p = nullptr;
    CVAutoFree(p);
    CVSystemFree(p);
    EXPECT_EQ(p, nullptr);
}

TEST(Allocators, SystemAllocIsZeroedAndFreeClearsTheVariable)
{
    void* p = CVSystemAlloc(4096);
    ASSERT_NE(p, nullptr);
    const auto* bytes = static_cast<uint8_t*>(p);
    EXPECT_TRUE(std::all_of(bytes, bytes + 4096, [](uint8_t b) { return b == 0; }));
    CVSystemFree(p);
    EXPECT_EQ(p, nullptr);
}

TEST(Allocators, SilentGetMemGivesABlockOrNil)
{
    // Starts as a non-nil value, so the check proves that the call itself stores nil.
    void* p = reinterpret_cast<void*>(uintptr_t{1});
    CVSilentGetMem(p, 0);
    EXPECT_EQ(p, nullptr);
    CVSilentGetMem(p, 100);
    ASSERT_NE(p, nullptr);
    std::memset(p, 1, 100);
    std::free(p);
}

TEST(Allocators, HugeRequestsFailAsResults)
{
    if (!qm::test::AllocationFailuresAreReturned())
        GTEST_SKIP() << "needs ASAN_OPTIONS=allocator_may_return_null=1";
    EXPECT_EQ(CVSystemAlloc(kHuge), nullptr);
    EXPECT_EQ(CVAutoAlloc(kHuge), nullptr);
    EXPECT_EQ(CVAutoAlloc(SIZE_MAX), nullptr); // the tag and slack would wrap the size
    void* p = reinterpret_cast<void*>(uintptr_t{1});
    CVSilentGetMem(p, kHuge);
    EXPECT_EQ(p, nullptr);
}

TEST(Allocators, GetMemoryReportsTotalOrAvailableIn64Bits)
{
    // Restores the system's query even when a check throws or returns early.
    struct TReset
    {
        ~TReset() { qm::ResetSystemQueries(); }
    } reset;
    // Both values are multiples of 2 to the power 32, so a result cut to 32 bits would be 0.
    qm::SetMemoryStatusQuery([]() -> std::optional<qm::TMemoryStatus> {
        return qm::TMemoryStatus{uint64_t{64} << 30, uint64_t{5} << 32};
    });
    EXPECT_EQ(CVGetMemory(false), uint64_t{64} << 30);
    EXPECT_EQ(CVGetMemory(true), uint64_t{5} << 32);
    qm::SetMemoryStatusQuery([]() -> std::optional<qm::TMemoryStatus> { return std::nullopt; });
    EXPECT_EQ(CVGetMemory(false), 0u);
    qm::ResetSystemQueries();
    EXPECT_GT(CVGetMemory(false), 0u);
    EXPECT_LE(CVGetMemory(true), CVGetMemory(false));
}
