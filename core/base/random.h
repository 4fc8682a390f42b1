// The program's one pseudo-random generator: a 32-bit linear congruential sequence that callers may seed, so
// that effects drawn from it repeat exactly under a test.
#pragma once

#include <cstdint>

namespace qm {

// Sets the generator's state; the same seed gives the same sequence.
void RandomSeed(uint32_t Seed);
uint32_t RandomState();

// A uniform integer in 0 .. N - 1 (0 when N ≤ 0), advancing the state by one step.
int32_t Random(int32_t N);

} // namespace qm
