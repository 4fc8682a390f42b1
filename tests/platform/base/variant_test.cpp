/*
 * Checks that a variant reads as a 32-bit integer when it holds a number that fits, that other
 * contents are refused, and that a stored zero does not count as empty.
 */
#include "platform/base/variant.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(Variant, IntegerReadingTakesNumbersOnly)
{
    struct TCase
    {
        qm::TVariant Value;
        bool Ok;
        int32_t Expected;
    };
    // Fractions are cut towards zero, so -2.9 gives -2 and not -3.
    const TCase cases[] = {
        {int32_t{-7}, true, -7},
        {2.9, true, 2},
        {-2.9, true, -2},
        {4294967296.0, false, 0}, // out of range: not silently wrapped
        {std::numeric_limits<double>::quiet_NaN(), false, 0},
        {std::string("12"), false, 0},
        {qm::TVariant{}, false, 0},
    };
    for (const TCase& c : cases) {
        int32_t out = 0;
        EXPECT_EQ(qm::VariantToInt(c.Value, out), c.Ok) << c.Value.index();
        EXPECT_EQ(out, c.Expected) << c.Value.index();
    }
    EXPECT_TRUE(qm::VariantIsEmpty(qm::TVariant{}));
    EXPECT_FALSE(qm::VariantIsEmpty(qm::TVariant{int32_t{0}}));
}

} // namespace
