// The allocation account, and the program's global allocation functions that charge it. The allocation
// functions live in this file on purpose: any program that can open an account links this object, and with it the
// functions that charge the account, so that no allocation of a thread with an account open goes uncounted.
#include "core/base/allocation_account.h"

#include "platform/base/uncharged_allocations.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#include <malloc.h>

namespace {

// A plain pointer, initialised before any code runs: the allocation functions read it from the first
// allocation of the program on, before any dynamic initialisation.
constinit thread_local qm::TAllocationAccount* tAccount = nullptr;

// The account the calling thread's allocations are charged to now: none inside an uncharged section.
qm::TAllocationAccount* ChargedAccount() noexcept
{
    return qm::AllocationsUncharged() ? nullptr : tAccount;
}

void RaiseMax(std::atomic<int64_t>& peak, int64_t value)
{
    int64_t seen = peak.load(std::memory_order_relaxed);
    while (seen < value && !peak.compare_exchange_weak(seen, value, std::memory_order_relaxed))
        ;
}

int64_t UsableSize(void* block)
{
    return static_cast<int64_t>(::malloc_usable_size(block));
}

// A heap block of Size bytes aligned to Alignment (0: malloc's own), charged to the thread's account. Nil when
// the heap has none or the account refuses it; Refused tells which.
// False when the thread's account cannot pay for Size bytes, which it then counts as refused: a runaway request
// is refused before the heap maps (and a sanitizer shadows) memory for it.
bool Affordable(std::size_t size)
{
    qm::TAllocationAccount* account = ChargedAccount();
    if (account == nullptr ||
        (size <= static_cast<std::size_t>(INT64_MAX) && static_cast<int64_t>(size) <= account->Left()))
        return true;
    const int64_t bytes = size <= static_cast<std::size_t>(INT64_MAX) ? static_cast<int64_t>(size) : INT64_MAX;
    if (!account->Charge(bytes))
        return false;
    account->Release(bytes); // freed meanwhile by another thread: the block is weighed as any other
    return true;
}

void* ChargedMalloc(std::size_t size, std::size_t alignment, bool& refused)
{
    refused = false;
    if (size == 0)
        size = 1; // a new of 0 bytes still gives a distinct block
    if (!Affordable(size)) {
        refused = true;
        return nullptr;
    }
    void* block = nullptr;
    if (alignment == 0)
        block = std::malloc(size);
    else if (::posix_memalign(&block, alignment, size) != 0)
        block = nullptr;
    if (!qm::ChargeHeapBlock(block)) {
        std::free(block);
        refused = true;
        return nullptr;
    }
    return block;
}

// The throwing forms: the new handler gets its chances while the heap is out of memory, as the standard says; a
// refused charge is no shortage the handler could relieve, so it throws at once.
void* ChargedNew(std::size_t size, std::size_t alignment)
{
    for (;;) {
        bool refused = false;
        if (void* block = ChargedMalloc(size, alignment, refused))
            return block;
        std::new_handler handler = std::get_new_handler();
        if (refused || handler == nullptr)
            throw std::bad_alloc();
        handler();
    }
}

void* NothrowNew(std::size_t size, std::size_t alignment) noexcept
{
    try {
        return ChargedNew(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

void ChargedFree(void* block) noexcept
{
    qm::ReleaseHeapBlock(block);
    std::free(block);
}

// posix_memalign takes multiples of a pointer's size only; a smaller alignment is met by that one.
std::size_t AlignmentOf(std::align_val_t alignment)
{
    const auto wanted = static_cast<std::size_t>(alignment);
    return wanted < sizeof(void*) ? sizeof(void*) : wanted;
}

} // namespace

namespace qm {

TAllocationAccount::TAllocationAccount(int64_t LimitBytes, TAllocationAccount* Parent)
    : FLimit(LimitBytes < 0 ? 0 : LimitBytes), FParent(Parent)
{
}

bool TAllocationAccount::Charge(int64_t Bytes)
{
    if (!ChargeOwn(Bytes))
        return false;
    if (FParent == nullptr || FParent->Charge(Bytes))
        return true;
    // The parent's refusal is this account's too: the work inside stops with the work it is part of.
    int64_t held = FHeld.load(std::memory_order_relaxed);
    const int64_t bytes = Bytes < 0 ? 0 : Bytes;
    while (!FHeld.compare_exchange_weak(held, held > bytes ? held - bytes : 0, std::memory_order_relaxed))
        ;
    FRefused.store(true, std::memory_order_relaxed);
    return false;
}

bool TAllocationAccount::ChargeOwn(int64_t Bytes)
{
    const int64_t bytes = Bytes < 0 ? 0 : Bytes;
    const int64_t number = FCharges.fetch_add(1, std::memory_order_relaxed) + 1;
    const int64_t failAt = FFailAt.load(std::memory_order_relaxed);
    bool refuse = failAt != 0 && number == failAt;
    if (!refuse) {
        int64_t held = FHeld.load(std::memory_order_relaxed);
        do {
            if (bytes > FLimit - held) {
                refuse = true;
                break;
            }
        } while (!FHeld.compare_exchange_weak(held, held + bytes, std::memory_order_relaxed));
        if (!refuse)
            RaiseMax(FPeak, held + bytes);
    }
    if (refuse)
        FRefused.store(true, std::memory_order_relaxed);
    return !refuse;
}

void TAllocationAccount::Release(int64_t Bytes)
{
    if (Bytes <= 0)
        return;
    int64_t held = FHeld.load(std::memory_order_relaxed);
    while (!FHeld.compare_exchange_weak(held, held > Bytes ? held - Bytes : 0, std::memory_order_relaxed))
        ;
    if (FParent != nullptr)
        FParent->Release(Bytes);
}

int64_t TAllocationAccount::Left() const
{
    const int64_t own = FLimit - Held();
    const int64_t left = own > 0 ? own : 0;
    if (FParent == nullptr)
        return left;
    const int64_t parent = FParent->Left();
    return parent < left ? parent : left;
}

void TAllocationAccount::FailCharge(int64_t N)
{
    FFailAt.store(N > 0 ? Charges() + N : 0, std::memory_order_relaxed);
}

TAllocationScope::TAllocationScope(TAllocationAccount* Account) : FPrevious(tAccount)
{
    tAccount = Account;
}

TAllocationScope::~TAllocationScope()
{
    tAccount = FPrevious;
}

TAllocationAccount* CurrentAllocationAccount()
{
    return tAccount;
}

bool ChargeAllocation(int64_t Bytes)
{
    TAllocationAccount* account = ChargedAccount();
    return account == nullptr || account->Charge(Bytes);
}

void ReleaseAllocation(int64_t Bytes)
{
    if (TAllocationAccount* account = ChargedAccount())
        account->Release(Bytes);
}

bool ChargeHeapBlock(void* Block)
{
    TAllocationAccount* account = ChargedAccount();
    return account == nullptr || Block == nullptr || account->Charge(UsableSize(Block));
}

void ReleaseHeapBlock(void* Block)
{
    if (TAllocationAccount* account = ChargedAccount(); account != nullptr && Block != nullptr)
        account->Release(UsableSize(Block));
}

} // namespace qm

// The global allocation functions, every form, over malloc and free so that the sanitizers still see each block.

void* operator new(std::size_t size)
{
    return ChargedNew(size, 0);
}

void* operator new[](std::size_t size)
{
    return ChargedNew(size, 0);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return NothrowNew(size, 0);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return NothrowNew(size, 0);
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    return ChargedNew(size, AlignmentOf(alignment));
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return ChargedNew(size, AlignmentOf(alignment));
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return NothrowNew(size, AlignmentOf(alignment));
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return NothrowNew(size, AlignmentOf(alignment));
}

void operator delete(void* block) noexcept
{
    ChargedFree(block);
}

void operator delete[](void* block) noexcept
{
    ChargedFree(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    ChargedFree(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    ChargedFree(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    ChargedFree(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    ChargedFree(block);
}

void operator delete(void* block, std::align_val_t) noexcept
{
    ChargedFree(block);
}

void operator delete[](void* block, std::align_val_t) noexcept
{
    ChargedFree(block);
}

void operator delete(void* block, std::size_t, std::align_val_t) noexcept
{
    ChargedFree(block);
}

void operator delete[](void* block, std::size_t, std::align_val_t) noexcept
{
    ChargedFree(block);
}

void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    ChargedFree(block);
}

void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    ChargedFree(block);
}
