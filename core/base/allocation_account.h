// The account a piece of work's allocations are charged to, wherever they are made: a load's memory is counted
// where it is spent, not where a reader remembers to weigh it, and a test can refuse any one allocation of a call.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>

namespace qm {

// What the allocations of the threads that hold it open are charged to. Thread-safe: a load's worker threads
// charge the account of the load that started them.
//
// Charged automatically while a thread has an account open: every global operator new and new[] (a refused
// charge throws std::bad_alloc, or gives nullptr for the nothrow forms) and the library's allocators
// CVSystemAlloc, CVAutoAlloc and CVSilentGetMem (a refused charge gives nil, as when memory is out). A block is
// credited, by its usable size, to the account of the thread that frees it; inside an uncharged section
// (platform/base/uncharged_allocations.h: code an exception would leave broken) nothing is charged or credited.
// Memory spent another way (the disk of a file-backed store, a C library's own malloc) is charged by whoever
// spends it, through Charge.
class TAllocationAccount
{
public:
    static constexpr int64_t kCountOnly = std::numeric_limits<int64_t>::max();

    // LimitBytes: the most the account may hold at once; kCountOnly counts without a limit. Parent, when given,
    // is charged and credited with this account and must outlive it: a piece of work inside another (a page's
    // read inside a load of many pages) spends both budgets.
    explicit TAllocationAccount(int64_t LimitBytes = kCountOnly, TAllocationAccount* Parent = nullptr);
    TAllocationAccount(const TAllocationAccount&) = delete;
    TAllocationAccount& operator=(const TAllocationAccount&) = delete;

    // Charges Bytes (negative counts as 0). False, with nothing charged, when the account or its parent would pass
    // its limit or at the injected failure; Refused() is true from then on.
    bool Charge(int64_t Bytes);
    // Credits Bytes, to the parent too; the account never holds less than nothing (a block made before it opened
    // may be freed while it is open).
    void Release(int64_t Bytes);

    bool Refused() const { return FRefused.load(std::memory_order_relaxed); }
    int64_t Held() const { return FHeld.load(std::memory_order_relaxed); }
    int64_t Peak() const { return FPeak.load(std::memory_order_relaxed); }
    // Charges asked for so far, refused ones included.
    int64_t Charges() const { return FCharges.load(std::memory_order_relaxed); }
    int64_t Limit() const { return FLimit; }
    // What the account may still be charged: what is left of its limit, or of its parent's when that is less.
    int64_t Left() const;

    // For tests: the Nth charge from now on (1 = the next) is refused, and only it; 0 turns the failure off.
    void FailCharge(int64_t N);

private:
    bool ChargeOwn(int64_t Bytes);

    const int64_t FLimit;
    TAllocationAccount* const FParent;
    std::atomic<int64_t> FHeld{0};
    std::atomic<int64_t> FPeak{0};
    std::atomic<int64_t> FCharges{0};
    std::atomic<int64_t> FFailAt{0};
    std::atomic<bool> FRefused{false};
};

// Makes Account (nullptr: none) the calling thread's account for the scope's life; the previous one comes back
// when the scope ends. Work that belongs to no load inside one (a cache all loads share) opens a scope of nullptr.
class TAllocationScope
{
public:
    explicit TAllocationScope(TAllocationAccount* Account);
    ~TAllocationScope();
    TAllocationScope(const TAllocationScope&) = delete;
    TAllocationScope& operator=(const TAllocationScope&) = delete;

private:
    TAllocationAccount* FPrevious;
};

// The calling thread's account; nullptr when none is open.
TAllocationAccount* CurrentAllocationAccount();

// For the library's allocators: charges a block of Bytes just made to the current account; false (nothing
// charged) when the account refuses it, and the block must then be released uncharged. True without an account.
bool ChargeAllocation(int64_t Bytes);
// Credits a block of Bytes about to be released to the current account, if any.
void ReleaseAllocation(int64_t Bytes);
// The same for a block of the C heap (malloc, calloc), weighed by its usable size.
bool ChargeHeapBlock(void* Block);
void ReleaseHeapBlock(void* Block);

} // namespace qm
