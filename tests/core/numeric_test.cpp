// The library's rounding rules: truncation toward zero and halves to even, with safe conversions.
#include "core/numeric.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

// Each row gives an input with its rounded and its truncated result, so 2.5 must give 2 both ways,
// while 1.5 rounds to 2 and truncates to 1.
TEST(Rounding, HalvesGoToTheEvenNeighbour)
{
    struct Row { double x; int32_t rounded; int32_t truncated; };
    const Row rows[] = {
        {0.5, 0, 0}, {1.5, 2, 1}, {2.5, 2, 2}, {-0.5, 0, 0}, {-1.5, -2, -1}, {-2.5, -2, -2},
        {2.4999, 2, 2}, {2.5001, 3, 2}, {-2.7, -3, -2}, {7.0, 7, 7},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(qm::RoundToInt32(row.x), row.rounded) << row.x;
        EXPECT_EQ(qm::TruncToInt32(row.x), row.truncated) << row.x;
    }
}

TEST(Rounding, OutOfRangeAndNaNAreClampedNotUndefined)
{
    EXPECT_EQ(qm::TruncToInt32(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(qm::TruncToInt32(3e9), INT32_MAX);
    EXPECT_EQ(qm::TruncToInt32(-3e9), INT32_MIN);
    // The input lies above INT32_MAX but rounds down to it.
    EXPECT_EQ(qm::RoundToInt32(2147483647.4), INT32_MAX);
    EXPECT_EQ(qm::RoundToInt64(1e30), INT64_MAX);
    // This is -(2^52 + 1), which a double holds exactly; adding a half before truncating could
    // shift it.
    EXPECT_EQ(qm::RoundToInt64(-4503599627370497.0), -4503599627370497LL);
}

} // namespace
