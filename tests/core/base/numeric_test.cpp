// The library's rounding rules: truncation toward zero and halves to even, with safe conversions.
#include "core/base/numeric.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(Rounding, HalvesGoToTheEvenNeighbour)
{
    struct Row
    {
        double x;
        int32_t rounded;
        int32_t truncated;
    };
    // 0.5 lies between 0 and 1 and goes to the even 0, while 1.5 goes to 2 and 2.5 back to 2. The
    // rows 2.4999 and 2.5001 sit on either side of a tie, where the nearer integer decides
    // instead.
    const Row rows[] = {
        {0.5, 0, 0},    {1.5, 2, 1},    {2.5, 2, 2},    {-0.5, 0, 0},   {-1.5, -2, -1},
        {-2.5, -2, -2}, {2.4999, 2, 2}, {2.5001, 3, 2}, {-2.7, -3, -2}, {7.0, 7, 7},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(qm::RoundToInt32(row.x), row.rounded) << row.x;
        EXPECT_EQ(qm::TruncToInt32(row.x), row.truncated) << row.x;
    }
}

TEST(Rounding, OutOfRangeAndNaNAreClampedNotUndefined)
{
    // Converting a NaN or an out-of-range double to an integer with a plain cast is undefined in
    // C++, so the results here must come from explicit checks before the cast.
    EXPECT_EQ(qm::TruncToInt32(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(qm::TruncToInt32(3e9), INT32_MAX);
    EXPECT_EQ(qm::TruncToInt32(-3e9), INT32_MIN);
    // The value is above INT32_MAX as a double but rounds to it, so clamping and rounding agree.
    EXPECT_EQ(qm::RoundToInt32(2147483647.4), INT32_MAX);
    EXPECT_EQ(qm::RoundToInt64(1e30), INT64_MAX);
    // This is -(2^52 + 1). Doubles of that size are whole numbers one apart, so rounding by adding
    // a half and truncating would land on the even neighbour ending in 498.
    EXPECT_EQ(qm::RoundToInt64(-4503599627370497.0), -4503599627370497LL);
}

} // namespace

namespace {

TEST(Powers, WorkedValues)
{
    struct Row
    {
        double base, exponent, power, power2;
    };
    // Both forms must accept a negative base with a whole exponent, as in (-2)^3 = -8, and give 1
    // for 0^0.
    const Row rows[] = {
        {0, 0, 1, 1},    {0, 3, 0, 0}, {2, -2, 0.25, 0.25},       {2, 10, 1024, 1024},
        {-2, 3, -8, -8}, {3, 1, 3, 3}, {3, -1, 1.0 / 3, 1.0 / 3}, {1.5, 2, 2.25, 2.25},
        {4, 0.5, 2, 2},
    };
    for (const Row& row : rows) {
        EXPECT_DOUBLE_EQ(CVPower(row.base, row.exponent), row.power) << row.base << "^" << row.exponent;
        EXPECT_DOUBLE_EQ(CVPower2(row.base, row.exponent), row.power2) << row.base << "^" << row.exponent;
    }
}

TEST(Powers, ZeroBaseAndHugeExponents)
{
    EXPECT_EQ(CVPower2(0, -1), 0.0); // the second form answers 0 even for negative powers of 0
    EXPECT_EQ(CVPower2(0, 0), 1.0);
    EXPECT_EQ(CVPower2(0, 3e9), 0.0); // beyond the integral range
    // The exponent does not fit in 32 bits, so the expected value is built from logarithms: 3e9 x
    // ln(1.0000001) is about 300, and e^300 still fits in a double.
    EXPECT_DOUBLE_EQ(CVPower2(1.0000001, 3e9), std::exp(3e9 * std::log(1.0000001)));
    // The two forms part here: CVPower gives infinity for 0^-1 where CVPower2 gives 0, so they
    // cannot be exchanged freely.
    EXPECT_TRUE(std::isinf(CVPower(0, -1)));
    EXPECT_TRUE(std::isnan(CVPower(-2, 0.5))); // no real root: NaN rather than a trap
}

TEST(Floor, FractionsBelowZeroStepDown)
{
    struct Row
    {
        double x;
        int32_t floor;
    };
    // -0.1 must give -1 where truncation gives 0, and the whole number -2 must not step down to
    // -3. Values below the 32-bit range clamp to INT32_MIN.
    for (const Row row : {Row{-1.5, -2}, Row{-2, -2}, Row{1.9, 1}, Row{0, 0}, Row{-0.1, -1}, Row{-3e9, INT32_MIN}})
        EXPECT_EQ(CVFloor(row.x), row.floor) << row.x;
}

TEST(ByteAndBitOrder, SwapsAndReversals)
{
    EXPECT_EQ(CVSwapWord(0x1234), 0x3412);
    EXPECT_EQ(CVSwapDWord(0x12345678), 0x78563412);
    // With the top bit set, an arithmetic right shift would drag sign bits into the lower bytes;
    // the swap has to work on the plain bit pattern.
    EXPECT_EQ(CVSwapDWord(static_cast<int32_t>(0x800000FFu)), static_cast<int32_t>(0xFF000080u));
    // The flag decides whether the swap happens: with false the value comes back as it was.
    EXPECT_EQ(CVCSwapWord(0x1234, false), 0x1234);
    EXPECT_EQ(CVCSwapDWord(0x01020304, true), 0x04030201);
    uint8_t b = 0x01;
    ReverseBitsB(b);
    EXPECT_EQ(b, 0x80);
    b = 0xCA; // 11001010
    ReverseBitsB(b);
    EXPECT_EQ(b, 0x53); // 01010011
    uint32_t v = 1;
    // The reversed value is both returned and stored in the argument, so a caller who needs the
    // old value must copy it first.
    EXPECT_EQ(ReverseBits(v), 0x80000000u);
    EXPECT_EQ(v, 0x80000000u);
    v = 0x12345678;
    // The hexadecimal digits come out in opposite order, each with its own bits reversed: the last
    // digit 8 (1000) becomes the first digit 1 (0001).
    EXPECT_EQ(ReverseBits(v), 0x1E6A2C48u);
}

TEST(SixtyFourBitHalves, SumsComparisonsProducts)
{
    uint32_t lo = 0, hi = 0;
    // Arguments go low half before high half. Here the low halves carry into the high one, giving
    // 2^32, and the result is false because nothing is carried out of bit 63.
    EXPECT_FALSE(CVAdd64(0xFFFFFFFF, 0, 1, 0, lo, hi));
    EXPECT_EQ(lo, 0u);
    EXPECT_EQ(hi, 1u);
    // (2^64 - 1) + 2 wraps to 1, and the lost carry is what true reports.
    EXPECT_TRUE(CVAdd64(0xFFFFFFFF, 0xFFFFFFFF, 2, 0, lo, hi));
    EXPECT_EQ(lo, 1u);
    EXPECT_EQ(hi, 0u);
    // 2^32 against 2^32 - 1: the high halves decide, although the first low half is the smaller.
    // Equal values are not greater.
    EXPECT_TRUE(CVGreater64(0, 1, 0xFFFFFFFF, 0));
    EXPECT_FALSE(CVGreater64(5, 7, 5, 7));
    EXPECT_FALSE(CVGreater64(4, 7, 5, 7));
    // (2^32 - 1)^2 = 2^64 - 2^33 + 1, or 0xFFFFFFFE00000001, the largest product two 32-bit
    // factors can give.
    CVMul64(0xFFFFFFFF, 0xFFFFFFFF, lo, hi);
    EXPECT_EQ(lo, 1u);
    EXPECT_EQ(hi, 0xFFFFFFFEu);
}

TEST(ProcessorFeatures, MmxAnswerMatchesThePlatform)
{
#if defined(__x86_64__)
    EXPECT_TRUE(CVMMXSupported()); // every x86-64 processor has MMX
#else
    EXPECT_FALSE(CVMMXSupported());
#endif
}

TEST(FitResample, ScalesIntoTheBoxKeepingAtLeastOnePixel)
{
    struct Row
    {
        int32_t ow, oh, bw, bh, nw, nh;
    };
    // The smaller of the two scales is used for both sides. 400x200 takes 100/400 and becomes
    // 100x50; 1x1000 takes 1/10, where the width of 0.1 is raised to 1; 10x20 is enlarged five
    // times.
    const Row rows[] = {
        {400, 200, 100, 100, 100, 50},
        {1, 1000, 100, 100, 1, 100},
        {10, 20, 100, 100, 50, 100},
        {3, 3, 10, 7, 7, 7},
    };
    for (const Row& row : rows) {
        int32_t w = -1, h = -1;
        CVFitResample(row.ow, row.oh, row.bw, row.bh, w, h);
        EXPECT_EQ(w, row.nw) << row.ow << "x" << row.oh;
        EXPECT_EQ(h, row.nh) << row.ow << "x" << row.oh;
    }
    // A zero source side leaves both outputs untouched, so callers must give them a value of their
    // own beforehand.
    int32_t w = -7, h = -8;
    CVFitResample(0, 10, 100, 100, w, h);
    EXPECT_EQ(w, -7);
    EXPECT_EQ(h, -8);
}

TEST(QuickSort, SortsThroughCallbacks)
{
    // The inputs cover repeated values, rows already in order or reversed, all-equal keys and the
    // smallest count that needs a comparison.
    const std::vector<std::vector<int32_t>> inputs = {
        {5, 3, 9, 1, 5, 7, 2, 8, 0, 6}, {1, 2, 3, 4}, {4, 3, 2, 1}, {7, 7, 7}, {2, 1},
    };
    for (std::vector<int32_t> v : inputs) {
        std::vector<int32_t> expected = v;
        std::sort(expected.begin(), expected.end());
        // The sort is given a count and two callbacks taking indices; it never sees the elements.
        // Both lambdas capture v by reference, so a comparison reads what earlier swaps left at
        // those positions.
        CVQuickSort(
            static_cast<int32_t>(v.size()),
            [&](int32_t i, int32_t j) { return v[i] < v[j]   ? -1
                                               : v[i] > v[j] ? 1
                                                             : 0; },
            [&](int32_t i, int32_t j) { std::swap(v[i], v[j]); });
        EXPECT_EQ(v, expected);
    }
}

TEST(QuickSort, NothingToOrderMakesNoCall)
{
    int calls = 0;
    // Both callbacks raise the counter, so a single needless comparison or swap shows. A negative
    // count is treated like an empty one.
    for (int32_t count : {-1, 0, 1})
        CVQuickSort(
            count, [&](int32_t, int32_t) { return ++calls, 0; }, [&](int32_t, int32_t) { ++calls; });
    EXPECT_EQ(calls, 0);
}

} // namespace
