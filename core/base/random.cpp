// The generator: state = state × 134775813 + 1 (mod 2^32); a draw scales the new state into the range.
#include "core/base/random.h"

#include <atomic>

namespace {

// Read and written from the user-interface thread only; atomic so that a stray reader never sees a torn value.
std::atomic<uint32_t> gState{0};

} // namespace

namespace qm {

void RandomSeed(uint32_t Seed)
{
    gState.store(Seed, std::memory_order_relaxed);
}

uint32_t RandomState()
{
    return gState.load(std::memory_order_relaxed);
}

int32_t Random(int32_t N)
{
    const uint32_t next = gState.load(std::memory_order_relaxed) * 134775813u + 1u;
    gState.store(next, std::memory_order_relaxed);
    if (N <= 0)
        return 0;
    return static_cast<int32_t>((static_cast<uint64_t>(next) * static_cast<uint32_t>(N)) >> 32);
}

} // namespace qm
