// The rounding rules and the numeric routines of the utility unit.
#include "core/base/numeric.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace qm {

// Supplies rounding, powers, bit and byte order, 64-bit halves and an index-based sort. The
// conversions from floating point to integers first make the value integral and then pass through
// one clamping template, so NaN and out-of-range input never reach an undefined cast. The power
// functions use repeated squaring for integral exponents of moderate size and the exponential of a
// logarithm for the rest. The sort sees its data only through the compare and swap callbacks.
int32_t ClampToInt32(int64_t v)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

namespace {

template <typename Int>
Int ClampToInt(double integral)
{
    // NaN fails both range tests below, so without this check it would reach the cast.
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
    // On an exact half, x / 2 ends in .25 or .75, so round meets no tie and doubling gives the
    // even neighbour: 2.5 goes 1.25, 1, 2 and 3.5 goes 1.75, 2, 4.
    if (std::fabs(x - std::trunc(x)) == 0.5)
        return 2.0 * std::round(x / 2.0);
    return std::round(x);
}

int32_t TruncToInt32(double x)
{
    return ClampToInt<int32_t>(std::trunc(x));
}

int32_t RoundToInt32(double x)
{
    return ClampToInt<int32_t>(RoundHalfEven(x));
}

float ToSingle(double x)
{
    // A value even slightly above the largest float becomes infinity; NaN fails both tests and
    // stays NaN.
    if (x > std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();
    if (x < -std::numeric_limits<float>::max())
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(x);
}

int64_t RoundToInt64(double x)
{
    return ClampToInt<int64_t>(RoundHalfEven(x));
}

} // namespace qm

namespace {

constexpr double kMaxIntegralExponent = 2147483647.0;

// Base^n for n >= 0 by repeated squaring.
double SquaringPower(double base, int64_t n)
{
    double result = 1.0;
    while (n > 0) {
        // Each set bit of n multiplies in its power: for n = 5, binary 101, base and base^4 go in
        // and base^2 is skipped.
        if (n & 1)
            result *= base;
        base *= base;
        n >>= 1;
    }
    return result;
}

// Base^n for any integral n; a negative n is the reciprocal of the positive power.
double IntegralPower(double base, int64_t n)
{
    return n < 0 ? 1.0 / SquaringPower(base, -n) : SquaringPower(base, n);
}

double ExpLnPower(double base, double exponent)
{
    return std::exp(exponent * std::log(base));
}

constexpr std::array<uint8_t, 256> MakeReversedBytes()
{
    std::array<uint8_t, 256> table{};
    for (uint32_t v = 0; v < 256; ++v) {
        uint32_t r = 0;
        for (uint32_t bit = 0; bit < 8; ++bit)
            r |= ((v >> bit) & 1u) << (7 - bit);
        table[v] = static_cast<uint8_t>(r);
    }
    return table;
}

constexpr std::array<uint8_t, 256> kReversedBytes = MakeReversedBytes();

// Partitions around a pivot known only by its index, since the elements themselves cannot be
// copied out. It recurses into the left part and loops on the right one.
void QuickSortRange(int32_t L, int32_t R, const TCVQuickSortCompare& Compare, const TCVQuickSortSwap& Swap)
{
    int32_t I;
    do {
        I = L;
        int32_t J = R;
        // The unsigned sum cannot overflow where a signed one could.
        int32_t P = static_cast<int32_t>((static_cast<uint32_t>(L) + static_cast<uint32_t>(R)) >> 1);
        do {
            // The scans have no bounds check: they rely on Compare being consistent and giving 0
            // for an element against itself.
            while (Compare(I, P) < 0)
                ++I;
            while (Compare(J, P) > 0)
                --J;
            if (I <= J) {
                // The pivot index follows the element being moved.
                if (I == P)
                    P = J;
                else if (J == P)
                    P = I;
                Swap(I, J);
                ++I;
                --J;
            }
        } while (I <= J);
        if (L < J)
            QuickSortRange(L, J, Compare, Swap);
        L = I;
    } while (I < R);
}

} // namespace

double CVPower(double Base, double Exponent)
{
    if (Exponent == 0.0)
        return 1.0;
    if (Base == 0.0 && Exponent > 0.0)
        return 0.0;
    // Avoiding the logarithm lets a negative base work: -2 to the power 3 gives -8. The bound
    // keeps the cast in range and the squaring loop within 31 rounds.
    if (std::trunc(Exponent) == Exponent && std::fabs(Exponent) <= kMaxIntegralExponent)
        return IntegralPower(Base, static_cast<int64_t>(Exponent));
    return ExpLnPower(Base, Exponent);
}

double CVPower2(double Base, double Exponent)
{
    // Written as a negated test so that a NaN exponent also takes this branch, before the integer
    // cast below.
    if (!(std::fabs(Exponent) < kMaxIntegralExponent))
        return Base == 0.0 ? 0.0 : ExpLnPower(Base, Exponent);
    if (qm::RoundHalfEven(Exponent) != Exponent)
        return ExpLnPower(Base, Exponent);
    const int64_t i = static_cast<int64_t>(Exponent);
    // Zero to a negative integral exponent gives 0 here, whereas CVPower divides by zero and gives
    // an infinity.
    if (Base == 0.0)
        return i == 0 ? 1.0 : 0.0;
    switch (i) {
    case 0:
        return 1.0;
    case 1:
        return Base;
    case 2:
        return Base * Base;
    case -1:
        return 1.0 / Base;
    case -2:
        return 1.0 / (Base * Base);
    default:
        return IntegralPower(Base, i);
    }
}

int32_t CVFloor(double X)
{
    const int32_t whole = qm::TruncToInt32(X);
    // For -2.5, whole is -2 and the fraction -0.5, giving -3. The INT32_MIN test keeps an already
    // clamped result from overflowing.
    return X - std::trunc(X) < 0.0 && whole > INT32_MIN ? whole - 1 : whole;
}

uint16_t CVSwapWord(uint16_t V)
{
    return static_cast<uint16_t>((V >> 8) | (V << 8));
}

int32_t CVSwapDWord(int32_t V)
{
    // Unsigned shifts bring in zeros, not copies of the sign bit: 0x12345678 becomes 0x78563412.
    const uint32_t u = static_cast<uint32_t>(V);
    return static_cast<int32_t>((u >> 24) | ((u >> 8) & 0xFF00u) | ((u << 8) & 0xFF0000u) | (u << 24));
}

void ReverseBitsB(uint8_t& B)
{
    B = kReversedBytes[B];
}

uint32_t ReverseBits(uint32_t& V)
{
    uint32_t r = 0;
    // Each byte is reversed by table and moved to the mirrored place, so 0x00000001 becomes
    // 0x80000000.
    for (int shift = 0; shift < 32; shift += 8)
        r |= uint32_t{kReversedBytes[(V >> shift) & 0xFFu]} << (24 - shift);
    V = r;
    return r;
}

bool CVAdd64(uint32_t ALow, uint32_t AHigh, uint32_t BLow, uint32_t BHigh, uint32_t& RLow, uint32_t& RHigh)
{
    const uint64_t a = (uint64_t{AHigh} << 32) | ALow;
    const uint64_t b = (uint64_t{BHigh} << 32) | BLow;
    const uint64_t sum = a + b;
    RLow = static_cast<uint32_t>(sum);
    RHigh = static_cast<uint32_t>(sum >> 32);
    // The carry out: an unsigned sum is smaller than its operand exactly when it wrapped.
    return sum < a;
}

bool CVGreater64(uint32_t ALow, uint32_t AHigh, uint32_t BLow, uint32_t BHigh)
{
    return ((uint64_t{AHigh} << 32) | ALow) > ((uint64_t{BHigh} << 32) | BLow);
}

void CVMul64(uint32_t A, uint32_t B, uint32_t& Low, uint32_t& High)
{
    const uint64_t product = uint64_t{A} * B;
    Low = static_cast<uint32_t>(product);
    High = static_cast<uint32_t>(product >> 32);
}

bool CVMMXSupported()
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // __get_cpuid checks that the instruction exists and that function 1 is available.
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0)
        return false;
    return (edx & (1u << 23)) != 0;
#else
    return false;
#endif
}

void CVFitResample(int32_t OldWidth, int32_t OldHeight, int32_t BoxWidth, int32_t BoxHeight, int32_t& NewWidth,
                   int32_t& NewHeight)
{
    if (OldWidth == 0 || OldHeight == 0)
        return;
    // The smaller ratio satisfies both sides: 400 x 200 in a 100 x 100 box scales by 0.25 to 100 x
    // 50.
    const double scale = std::min(static_cast<double>(BoxHeight) / OldHeight, static_cast<double>(BoxWidth) / OldWidth);
    // A very thin shape could truncate to 0, so each side is held to at least 1.
    NewWidth = std::max(1, qm::TruncToInt32(OldWidth * scale));
    NewHeight = std::max(1, qm::TruncToInt32(OldHeight * scale));
}

void CVQuickSort(int32_t Count, const TCVQuickSortCompare& Compare, const TCVQuickSortSwap& Swap)
{
    if (Count <= 1) // nothing to order: no callback is made
        return;
    QuickSortRange(0, Count - 1, Compare, Swap);
}
