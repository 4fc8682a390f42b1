#include "core/base/allocators.h"

#include "platform/base/system_info.h"

#include "support/failing_allocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define QM_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_TEST_ASAN 1
#endif
#endif
#if defined(QM_TEST_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr size_t kHuge = size_t{1} << 46;

uint8_t TagOf(void* p)
{
    return static_cast<uint8_t*>(p)[-1];
}

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;

struct TMappingInfo
{
    uintptr_t From = 0;
    uintptr_t To = 0;
    std::string Flags;
};

// The mapping that holds Address, from /proc/self/smaps; empty when there is none.
TMappingInfo MappingAt(const void* Address)
{
    std::ifstream smaps("/proc/self/smaps");
    const auto target = reinterpret_cast<uintptr_t>(Address);
    TMappingInfo found;
    for (std::string line; std::getline(smaps, line);) {
        uintptr_t from = 0;
        uintptr_t to = 0;
        char dash = 0;
        std::istringstream fields(line);
        if (fields >> std::hex >> from >> dash >> to && dash == '-') {
            if (from <= target && target < to)
                found = {from, to, {}};
        } else if (found.To != 0 && line.rfind("VmFlags:", 0) == 0) {
            found.Flags = line;
            return found;
        }
    }
    return {};
}

bool Mapped(void* Address, size_t Length)
{
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<uintptr_t>(Address) / page * page;
    return msync(reinterpret_cast<void*>(start), Length, MS_ASYNC) == 0 || errno != ENOMEM;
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

TEST(Allocators, LargeSystemBlocksAreZeroedHugePageMappingsGoneWhenFreed)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    struct Case
    {
        size_t size;
        size_t mappingLength; // 0: from the heap
    };
    const size_t unit = alignof(std::max_align_t);
    const size_t threshold = qm::kMappedBlockThreshold;
    // A mapping ends on a whole huge page only when that page is at least half used, else on the next page; the
    // last case is a fresh 24-megapixel picture with the tag and slack of an automatic block.
    const size_t picture = 72000000 + unit + 3;
    for (const Case c : {Case{threshold - 1, 0}, Case{threshold, threshold + page},
                         Case{threshold + kHugePage / 2 - unit, threshold + kHugePage},
                         Case{threshold + kHugePage / 2 - unit - page - 1, threshold + kHugePage / 2 - page},
                         Case{picture, (unit + picture + page - 1) / page * page}}) {
        void* p = CVSystemAlloc(c.size);
        ASSERT_NE(p, nullptr) << c.size;
        auto* bytes = static_cast<uint8_t*>(p);
        EXPECT_TRUE(std::all_of(bytes, bytes + c.size, [](uint8_t b) { return b == 0; })) << c.size;
        bytes[0] = 1;
        bytes[c.size - 1] = 1;
        if (c.mappingLength != 0) {
            // The mapping starts on a huge-page boundary with the header unit; the block follows it.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % kHugePage, unit) << c.size;
            const TMappingInfo mapping = MappingAt(p);
            EXPECT_EQ(mapping.From, reinterpret_cast<uintptr_t>(p) - unit) << c.size;
            // Neighbouring mappings with the same flags may have merged with it; its own end is still there.
            EXPECT_GE(mapping.To - reinterpret_cast<uintptr_t>(p) + unit, c.mappingLength) << c.size;
            if (access("/sys/kernel/mm/transparent_hugepage/enabled", F_OK) == 0) {
                EXPECT_NE(mapping.Flags.find(" hg"), std::string::npos) << "huge pages not advised for " << c.size;
            }
#if defined(QM_TEST_ASAN)
            // The rest of the mapping is no one's: the sanitizer watches it as past a heap block.
            EXPECT_TRUE(__asan_address_is_poisoned(bytes + c.size)) << c.size;
            EXPECT_TRUE(__asan_address_is_poisoned(bytes + c.mappingLength - unit - 1)) << c.size;
#endif
        }
        CVSystemFree(p);
        EXPECT_EQ(p, nullptr);
        if (c.mappingLength != 0) {
            EXPECT_FALSE(Mapped(bytes, c.mappingLength - unit))
                << "the whole mapping goes back to the system: " << c.size;
        }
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
    struct TReset
    {
        ~TReset() { qm::ResetSystemQueries(); }
    } reset;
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

// The batch this file may be compiled in goes on after it.
#undef QM_TEST_ASAN
