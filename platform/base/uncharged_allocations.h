// A section of code whose allocations no allocation account (core/base/allocation_account.h) charges. The
// toolkit's painter is not safe for exceptions: a std::bad_alloc raised inside its start (a spent budget of the
// load or call it draws for) leaves its half-made state behind for good. Its start runs in such a section; what it
// allocates there is a few small records, and a real shortage still raises as before.
#pragma once

namespace qm {

// How many uncharged sections the calling thread is inside.
inline constinit thread_local int tUnchargedDepth = 0;

// True inside an uncharged section on the calling thread.
inline bool AllocationsUncharged() noexcept
{
    return tUnchargedDepth > 0;
}

// The calling thread's allocations go uncharged, and its frees uncredited, for the scope's life.
class TUnchargedAllocations
{
public:
    TUnchargedAllocations() noexcept { ++tUnchargedDepth; }
    ~TUnchargedAllocations() { --tUnchargedDepth; }
    TUnchargedAllocations(const TUnchargedAllocations&) = delete;
    TUnchargedAllocations& operator=(const TUnchargedAllocations&) = delete;
};

} // namespace qm
