// The sizes and run settings that the comparisons of a rewritten routine with its kept earlier form walk through.
#pragma once

#include <cstdint>

namespace qm::test {

// A picture of W x H pixels.
struct TPictureSize
{
    int32_t W, H;
};

// A resampling from W x H to W2 x H2.
struct TResize
{
    int32_t W, H, W2, H2;
};

// The worker threads and the row ring's size a resampler runs with (0: its own choice).
struct TRingSetting
{
    int32_t Threads;
    int64_t RingBytes;
};

inline constexpr TRingSetting kRingSettings[] = {{1, 0}, {1, 1}, {2, 2000}, {6, 0}};

} // namespace qm::test
