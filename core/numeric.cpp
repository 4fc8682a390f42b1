// The rounding rules and the numeric routines of the utility unit.
#include "core/numeric.h"

#include <cmath>
#include <limits>

namespace qm {

namespace {

template <typename Int>
Int ClampToInt(double integral)
{
    if (std::isnan(integral))
        return 0;
    constexpr double kLow = static_cast<double>(std::numeric_limits<Int>::min());
    // max() + 1 is a power of two and exact in a double; anything at or above it does not fit.
    constexpr double kHighExclusive = -kLow;
    if (integral <= kLow)
        return std::numeric_limits<Int>::min();
    if (integral >= kHighExclusive)
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(integral);
}

} // namespace

double RoundHalfEven(double x)
{
    const double nearest = std::round(x);  // halves away from zero
    if (std::fabs(x - std::trunc(x)) == 0.5)
        return 2.0 * std::round(x / 2.0);
    return nearest;
}

int32_t TruncToInt32(double x)
{
    return ClampToInt<int32_t>(std::trunc(x));
}

int32_t RoundToInt32(double x)
{
    return ClampToInt<int32_t>(RoundHalfEven(x));
}

int64_t RoundToInt64(double x)
{
    return ClampToInt<int64_t>(RoundHalfEven(x));
}

} // namespace qm
