#include "core/base/allocation_account.h"

#include "core/base/allocators.h"
#include "platform/base/uncharged_allocations.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

using qm::TAllocationAccount;
using qm::TAllocationScope;

// One way the program allocates memory: Allocate gives the block or nil for a refusal (a throwing form's
// std::bad_alloc counts as nil), Release gives it back.
struct TAllocationWay
{
    std::string Name;
    std::function<void*(size_t)> Allocate;
    std::function<void(void*)> Release;
};

template <typename F>
void* NilOnBadAlloc(F allocate)
{
    try {
        return allocate();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Every allocation function of the program and of core/base/allocators.h. CVSilentGetMem's blocks are weighed
// but not held, and have their own case below.
std::vector<TAllocationWay> AllocationWays()
{
    constexpr auto kWide = std::align_val_t{64};
    std::vector<TAllocationWay> ways{
        {"new", [](size_t n) { return NilOnBadAlloc([n] { return ::operator new(n); }); },
         [](void* p) { ::operator delete(p); }},
        {"new[]", [](size_t n) { return NilOnBadAlloc([n] { return ::operator new[](n); }); },
         [](void* p) { ::operator delete[](p); }},
        {"new nothrow", [](size_t n) { return ::operator new(n, std::nothrow); },
         [](void* p) { ::operator delete(p, std::nothrow); }},
        {"new[] nothrow", [](size_t n) { return ::operator new[](n, std::nothrow); },
         [](void* p) { ::operator delete[](p, std::nothrow); }},
        {"new aligned", [=](size_t n) { return NilOnBadAlloc([=] { return ::operator new(n, kWide); }); },
         [=](void* p) { ::operator delete(p, kWide); }},
        {"new[] aligned", [=](size_t n) { return NilOnBadAlloc([=] { return ::operator new[](n, kWide); }); },
         [=](void* p) { ::operator delete[](p, kWide); }},
        {"new aligned nothrow", [=](size_t n) { return ::operator new(n, kWide, std::nothrow); },
         [=](void* p) { ::operator delete(p, kWide, std::nothrow); }},
        {"new[] aligned nothrow", [=](size_t n) { return ::operator new[](n, kWide, std::nothrow); },
         [=](void* p) { ::operator delete[](p, kWide, std::nothrow); }},
        {"CVSystemAlloc", [](size_t n) { return CVSystemAlloc(n); }, [](void* p) { CVSystemFree(p); }},
        {"CVAutoAlloc", [](size_t n) { return CVAutoAlloc(n); }, [](void* p) { CVAutoFree(p); }},
    };
#if defined(__cpp_sized_deallocation)
    // Compilers that pass the size to delete (GCC; clang only when asked) call this form.
    ways.push_back({"sized delete", [](size_t n) { return NilOnBadAlloc([n] { return ::operator new(n); }); },
                    [](void* p) { ::operator delete (p, size_t{1}); }});
#endif
    return ways;
}

// Small blocks come from the heap, large ones from the library's own mappings: both kinds for every way.
constexpr size_t kSizes[] = {1, 4000, size_t{6} << 20};

TEST(AllocationAccount, EveryWayOfAllocatingChargesTheThreadsAccountAndCreditsItOnRelease)
{
    for (const auto& way : AllocationWays()) {
        for (size_t size : kSizes) {
            SCOPED_TRACE(way.Name + " of " + std::to_string(size));
            TAllocationAccount account;
            void* block = nullptr;
            {
                TAllocationScope scope(&account);
                block = way.Allocate(size);
                ASSERT_NE(block, nullptr);
                EXPECT_GE(account.Held(), static_cast<int64_t>(size));
                way.Release(block);
            }
            EXPECT_EQ(account.Held(), 0);
            EXPECT_GE(account.Peak(), static_cast<int64_t>(size));
            EXPECT_FALSE(account.Refused());
        }
    }
}

TEST(AllocationAccount, EveryWayOfAllocatingFailsWhenTheAccountRefuses)
{
    for (const auto& way : AllocationWays()) {
        for (size_t size : kSizes) {
            SCOPED_TRACE(way.Name + " of " + std::to_string(size));
            // Refused by the limit: the block would pass it.
            TAllocationAccount small(static_cast<int64_t>(size) - 1);
            {
                TAllocationScope scope(&small);
                EXPECT_EQ(way.Allocate(size), nullptr);
            }
            EXPECT_TRUE(small.Refused());
            EXPECT_EQ(small.Held(), 0);
            // Refused by the injected failure: only the charge named fails, the next one passes.
            TAllocationAccount injected;
            TAllocationScope scope(&injected);
            injected.FailCharge(1);
            EXPECT_EQ(way.Allocate(size), nullptr);
            void* block = way.Allocate(size);
            EXPECT_NE(block, nullptr);
            way.Release(block);
            EXPECT_TRUE(injected.Refused());
        }
    }
}

// Code an exception would leave broken (the toolkit's painter starting) runs in an uncharged section: every way
// of allocating passes an account that would refuse it, and charges and credits nothing.
TEST(AllocationAccount, AnUnchargedSectionIsNeitherChargedNorRefused)
{
    for (const auto& way : AllocationWays()) {
        SCOPED_TRACE(way.Name);
        TAllocationAccount spent(0);
        const TAllocationScope scope(&spent);
        {
            const qm::TUnchargedAllocations section;
            void* block = way.Allocate(64);
            EXPECT_NE(block, nullptr);
            way.Release(block);
        }
        EXPECT_FALSE(spent.Refused());
        EXPECT_EQ(spent.Charges(), 0);
        // Outside it again, the account refuses as before.
        EXPECT_EQ(way.Allocate(64), nullptr);
        EXPECT_TRUE(spent.Refused());
    }
}

TEST(AllocationAccount, SilentGetMemIsWeighedAndRefusedButNotHeld)
{
    TAllocationAccount account(100);
    TAllocationScope scope(&account);
    void* p = nullptr;
    CVSilentGetMem(p, 64);
    ASSERT_NE(p, nullptr);
    std::free(p);
    EXPECT_EQ(account.Held(), 0);
    CVSilentGetMem(p, 4096);
    EXPECT_EQ(p, nullptr);
    EXPECT_TRUE(account.Refused());
}

TEST(AllocationAccount, ContainersThatOutgrowTheLimitThrowAndTheAccountIsLeftAsBefore)
{
    TAllocationAccount account(1 << 20);
    std::vector<uint8_t> kept;
    {
        TAllocationScope scope(&account);
        kept.resize(1000);
        std::vector<uint8_t> large;
        EXPECT_THROW(large.resize(size_t{2} << 20), std::bad_alloc);
    }
    EXPECT_TRUE(account.Refused());
    EXPECT_GE(account.Held(), 1000);
    EXPECT_LT(account.Held(), 1 << 20);
}

TEST(AllocationAccount, WorkersChargeTheAccountTheyOpenAndOthersChargeNothing)
{
    TAllocationAccount account;
    std::vector<std::unique_ptr<uint8_t[]>> blocks(4);
    std::vector<std::thread> workers;
    for (size_t i = 0; i < blocks.size(); ++i)
        workers.emplace_back([&, i] {
            TAllocationScope scope(&account);
            blocks[i] = std::make_unique<uint8_t[]>(10000);
        });
    for (auto& worker : workers)
        worker.join();
    EXPECT_GE(account.Held(), 40000);
    EXPECT_EQ(qm::CurrentAllocationAccount(), nullptr);
    // Freed on a thread without the account: nothing is credited, and nothing more was charged either.
    const int64_t held = account.Held();
    auto outside = std::make_unique<uint8_t[]>(10000);
    blocks.clear();
    EXPECT_EQ(account.Held(), held);
}

TEST(AllocationAccount, ScopesNestAndAFreeOfOlderBlocksNeverTakesTheAccountBelowNothing)
{
    auto older = std::make_unique<uint8_t[]>(50000);
    TAllocationAccount outer;
    TAllocationAccount inner;
    {
        TAllocationScope first(&outer);
        {
            TAllocationScope second(&inner);
            EXPECT_EQ(qm::CurrentAllocationAccount(), &inner);
            older.reset();
            auto block = std::make_unique<uint8_t[]>(100);
            EXPECT_GE(inner.Held(), 100);
        }
        EXPECT_EQ(qm::CurrentAllocationAccount(), &outer);
        {
            TAllocationScope none(nullptr);
            auto uncounted = std::make_unique<uint8_t[]>(100);
        }
    }
    EXPECT_EQ(inner.Held(), 0);
    EXPECT_EQ(outer.Charges(), 0);
    EXPECT_EQ(qm::CurrentAllocationAccount(), nullptr);
}

TEST(AllocationAccount, TheLimitAdmitsWhatFitsExactly)
{
    TAllocationAccount account(1000);
    EXPECT_TRUE(account.Charge(600));
    EXPECT_TRUE(account.Charge(400));
    EXPECT_FALSE(account.Charge(1));
    account.Release(5000);
    EXPECT_EQ(account.Held(), 0);
    EXPECT_EQ(account.Peak(), 1000);
    EXPECT_EQ(account.Charges(), 3);
    EXPECT_TRUE(account.Charge(1000));
}

// A child account charges and credits its parent with itself: the parent's limit stops the child, a refusal
// leaves neither charged, and what the child can still take is the smaller of the two remainders.
TEST(AllocationAccount, AChildChargesItsParentAndStopsAtTheSmallerLimit)
{
    TAllocationAccount parent(1000);
    EXPECT_TRUE(parent.Charge(300));
    TAllocationAccount child(5000, &parent);
    EXPECT_EQ(child.Left(), 700);
    EXPECT_TRUE(child.Charge(600));
    EXPECT_EQ(parent.Held(), 900);
    EXPECT_FALSE(child.Charge(200)) << "within the child's limit, past the parent's";
    EXPECT_TRUE(child.Refused());
    EXPECT_TRUE(parent.Refused());
    EXPECT_EQ(child.Held(), 600) << "a refused charge leaves the child as it was";
    EXPECT_EQ(parent.Held(), 900);
    child.Release(600);
    EXPECT_EQ(parent.Held(), 300);

    TAllocationAccount tight(100, &parent);
    EXPECT_FALSE(tight.Charge(101)) << "the child's own limit";
    EXPECT_EQ(parent.Held(), 300);
}

} // namespace
