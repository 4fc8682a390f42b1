// Pixel values shared by the format conversions and the statistics.
#include "core/base/pixel_values.h"

namespace qm {

int64_t TruncSample(double Value)
{
    constexpr double kTwoTo63 = 9223372036854775808.0;
    // NaN fails both comparisons; every double inside the range truncates to a representable integer.
    if (!(Value >= -kTwoTo63 && Value < kTwoTo63))
        return 0;
    return static_cast<int64_t>(Value);
}

} // namespace qm
