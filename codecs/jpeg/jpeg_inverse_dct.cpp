#include "codecs/jpeg/jpeg_inverse_dct.h"

#include "codecs/jpeg/jpeg_dct_constants.h"
#include "codecs/jpeg/jpeg_vector_kernels.h"

#include <algorithm>
#include <array>

#include <immintrin.h>

namespace qm::jpeg {

namespace {

// The first pass keeps kPass1Bits more than the samples; the second takes them off with the transform's 8.
constexpr int kFirstPassBits = kConstBits - kPass1Bits;
constexpr int kSecondPassBits = kConstBits + kPass1Bits + 3;
constexpr int kCentre = 128;

// The odd part's weights, its shared products multiplied out as the vector loops have them: the 16-bit sums
// z3 = in7 + in3 and z4 = in5 + in1 give the shared terms, then each output adds its own pair of inputs.
constexpr int16_t kZ3FromZ3 = kFix1175 - kFix1961, kZ3FromZ4 = kFix1175;
constexpr int16_t kZ4FromZ3 = kFix1175, kZ4FromZ4 = kFix1175 - kFix0390;
constexpr int16_t kO0From7 = kFix0298 - kFix0899, kO0From1 = -kFix0899;
constexpr int16_t kO3From7 = -kFix0899, kO3From1 = kFix1501 - kFix0899;
constexpr int16_t kO1From5 = kFix2053 - kFix2562, kO1From3 = -kFix2562;
constexpr int16_t kO2From5 = -kFix2562, kO2From3 = kFix3072 - kFix2562;

// 32-bit sums and differences wrap, as the vector loops' do.
int32_t Sum(int32_t A, int32_t B)
{
    return static_cast<int32_t>(static_cast<uint32_t>(A) + static_cast<uint32_t>(B));
}

int32_t Difference(int32_t A, int32_t B)
{
    return static_cast<int32_t>(static_cast<uint32_t>(A) - static_cast<uint32_t>(B));
}

// Descale with the sum wrapping as the vector loops' does.
int32_t WrappedDescale(int32_t X, int Bits)
{
    return Sum(X, 1 << (Bits - 1)) >> Bits;
}

// A 16-bit sum or difference, wrapping as the vector loops' do.
int32_t Wrapped16(int32_t X)
{
    return static_cast<int16_t>(static_cast<uint16_t>(X));
}

// One 8-point pass over In[0], In[Step], ... into Out[0] to Out[7], each descaled by Bits.
void Pass(const int16_t* In, int Step, int Bits, int32_t* Out)
{
    const int32_t in1 = In[Step], in3 = In[3 * Step], in5 = In[5 * Step], in7 = In[7 * Step];
    const int32_t e0 = Wrapped16(In[0] + In[4 * Step]) * (1 << kConstBits);
    const int32_t e1 = Wrapped16(In[0] - In[4 * Step]) * (1 << kConstBits);
    const int32_t e3 = In[2 * Step] * (kFix0541 + kFix0765) + In[6 * Step] * kFix0541;
    const int32_t e2 = In[2 * Step] * kFix0541 + In[6 * Step] * (kFix0541 - kFix1847);
    const int32_t t10 = Sum(e0, e3), t13 = Difference(e0, e3);
    const int32_t t11 = Sum(e1, e2), t12 = Difference(e1, e2);
    const int32_t z3s = Wrapped16(in7 + in3), z4s = Wrapped16(in5 + in1);
    const int32_t z3 = z3s * kZ3FromZ3 + z4s * kZ3FromZ4;
    const int32_t z4 = z3s * kZ4FromZ3 + z4s * kZ4FromZ4;
    const int32_t o0 = Sum(in7 * kO0From7 + in1 * kO0From1, z3);
    const int32_t o3 = Sum(in7 * kO3From7 + in1 * kO3From1, z4);
    const int32_t o1 = Sum(in5 * kO1From5 + in3 * kO1From3, z4);
    const int32_t o2 = Sum(in5 * kO2From5 + in3 * kO2From3, z3);
    Out[0] = WrappedDescale(Sum(t10, o3), Bits);
    Out[7] = WrappedDescale(Difference(t10, o3), Bits);
    Out[1] = WrappedDescale(Sum(t11, o2), Bits);
    Out[6] = WrappedDescale(Difference(t11, o2), Bits);
    Out[2] = WrappedDescale(Sum(t12, o1), Bits);
    Out[5] = WrappedDescale(Difference(t12, o1), Bits);
    Out[3] = WrappedDescale(Sum(t13, o0), Bits);
    Out[4] = WrappedDescale(Difference(t13, o0), Bits);
}

int16_t Saturated(int32_t X)
{
    return static_cast<int16_t>(std::clamp(X, -32768, 32767));
}

uint8_t Sample(int32_t X)
{
    return static_cast<uint8_t>(std::clamp(X, -kCentre, 255 - kCentre) + kCentre);
}

// ------------------------------------------------------------------------------------------- AVX2, two blocks
// As in the forward transform: each register holds a row of block A in its low half and of block B in its high
// half, and the products are pair products of interleaved inputs, exact in 32 bits.

// 32-bit values of the four low and the four high columns of each half.
struct TWide
{
    __m256i Lo, Hi;
};

[[gnu::target("avx2"), gnu::always_inline]] inline TWide Interleaved(__m256i A, __m256i B)
{
    return {_mm256_unpacklo_epi16(A, B), _mm256_unpackhi_epi16(A, B)};
}

[[gnu::target("avx2"), gnu::always_inline]] inline TWide Times(TWide Pairs, int16_t A, int16_t B)
{
    const __m256i factors = PairFactors(A, B);
    return {_mm256_madd_epi16(Pairs.Lo, factors), _mm256_madd_epi16(Pairs.Hi, factors)};
}

[[gnu::target("avx2"), gnu::always_inline]] inline TWide Plus(TWide A, TWide B)
{
    return {_mm256_add_epi32(A.Lo, B.Lo), _mm256_add_epi32(A.Hi, B.Hi)};
}

[[gnu::target("avx2"), gnu::always_inline]] inline TWide Minus(TWide A, TWide B)
{
    return {_mm256_sub_epi32(A.Lo, B.Lo), _mm256_sub_epi32(A.Hi, B.Hi)};
}

// 16-bit values as 32-bit ones shifted left by kConstBits.
[[gnu::target("avx2"), gnu::always_inline]] inline TWide Scaled(__m256i X)
{
    const __m256i zero = _mm256_setzero_si256();
    return {_mm256_srai_epi32(_mm256_unpacklo_epi16(zero, X), 16 - kConstBits),
            _mm256_srai_epi32(_mm256_unpackhi_epi16(zero, X), 16 - kConstBits)};
}

template <int Bits>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Narrow(TWide X)
{
    return Descaled<Bits>(X.Lo, X.Hi);
}

// One pass over the eight registers (element k of each line in R[k]), as Pass above, its results held in 16 bits.
template <int Bits>
[[gnu::target("avx2"), gnu::always_inline]] inline void PassAvx2(__m256i* R)
{
    const TWide e0 = Scaled(_mm256_add_epi16(R[0], R[4])), e1 = Scaled(_mm256_sub_epi16(R[0], R[4]));
    const TWide p26 = Interleaved(R[2], R[6]);
    const TWide e3 = Times(p26, kFix0541 + kFix0765, kFix0541), e2 = Times(p26, kFix0541, kFix0541 - kFix1847);
    const TWide t10 = Plus(e0, e3), t13 = Minus(e0, e3), t11 = Plus(e1, e2), t12 = Minus(e1, e2);
    const TWide z34 = Interleaved(_mm256_add_epi16(R[7], R[3]), _mm256_add_epi16(R[5], R[1]));
    const TWide z3 = Times(z34, kZ3FromZ3, kZ3FromZ4), z4 = Times(z34, kZ4FromZ3, kZ4FromZ4);
    const TWide p71 = Interleaved(R[7], R[1]), p53 = Interleaved(R[5], R[3]);
    const TWide o0 = Plus(Times(p71, kO0From7, kO0From1), z3), o3 = Plus(Times(p71, kO3From7, kO3From1), z4);
    const TWide o1 = Plus(Times(p53, kO1From5, kO1From3), z4), o2 = Plus(Times(p53, kO2From5, kO2From3), z3);
    R[0] = Narrow<Bits>(Plus(t10, o3));
    R[7] = Narrow<Bits>(Minus(t10, o3));
    R[1] = Narrow<Bits>(Plus(t11, o2));
    R[6] = Narrow<Bits>(Minus(t11, o2));
    R[2] = Narrow<Bits>(Plus(t12, o1));
    R[5] = Narrow<Bits>(Minus(t12, o1));
    R[3] = Narrow<Bits>(Plus(t13, o0));
    R[4] = Narrow<Bits>(Minus(t13, o0));
}

[[gnu::target("avx2")]] void InverseTransformBlockPairAvx2(const int16_t* A, uint8_t* OutA, ptrdiff_t StrideA,
                                                           const int16_t* B, uint8_t* OutB, ptrdiff_t StrideB)
{
    __m256i r[8];
    for (int y = 0; y < 8; ++y)
        r[y] = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(A + 8 * y))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(B + 8 * y)), 1);
    // Down the columns first (each register a row of coefficients), then along the rows. A block whose rows 1-7
    // are all zero takes the first pass's short way: its first row times 2^kPass1Bits, wrapping in 16 bits.
    __m256i rest = r[1];
    for (int y = 2; y < 8; ++y)
        rest = _mm256_or_si256(rest, r[y]);
    const __m256i halves = _mm256_cmpeq_epi64(rest, _mm256_setzero_si256());
    const __m256i firstRowOnly = _mm256_and_si256(halves, _mm256_shuffle_epi32(halves, 0x4E));
    const __m256i shortWay = _mm256_slli_epi16(r[0], kPass1Bits);
    PassAvx2<kFirstPassBits>(r);
    for (int y = 0; y < 8; ++y)
        r[y] = _mm256_blendv_epi8(r[y], shortWay, firstRowOnly);
    Transpose(r);
    PassAvx2<kSecondPassBits>(r);
    Transpose(r);
    const __m256i centre = _mm256_set1_epi8(static_cast<char>(0x80));
    for (int y = 0; y < 8; y += 2) {
        // Saturated to -128..127 and moved up by 128: the samples clamped to 0..255.
        const __m256i bytes = _mm256_xor_si256(_mm256_packs_epi16(r[y], r[y + 1]), centre);
        const __m128i a = _mm256_castsi256_si128(bytes), b = _mm256_extracti128_si256(bytes, 1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(OutA + y * StrideA), a);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(OutA + (y + 1) * StrideA), _mm_unpackhi_epi64(a, a));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(OutB + y * StrideB), b);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(OutB + (y + 1) * StrideB), _mm_unpackhi_epi64(b, b));
    }
}

} // namespace

void InverseTransformBlock(const int16_t* Coefficients, uint8_t* Out, ptrdiff_t Stride)
{
    int16_t work[64];
    int32_t line[8];
    // The short way of a block with only a first row, as the vector loops take it.
    const bool firstRowOnly = std::all_of(Coefficients + 8, Coefficients + 64, [](int16_t C) { return C == 0; });
    for (int x = 0; x < 8; ++x) {
        Pass(Coefficients + x, 8, kFirstPassBits, line);
        for (int y = 0; y < 8; ++y)
            work[y * 8 + x] = firstRowOnly ? Wrapped16(Coefficients[x] * (1 << kPass1Bits)) : Saturated(line[y]);
    }
    for (int y = 0; y < 8; ++y) {
        Pass(work + y * 8, 1, kSecondPassBits, line);
        for (int x = 0; x < 8; ++x)
            Out[y * Stride + x] = Sample(line[x]);
    }
}

void InverseTransformBlockPair(const int16_t* A, uint8_t* OutA, ptrdiff_t StrideA, const int16_t* B, uint8_t* OutB,
                               ptrdiff_t StrideB)
{
    if (UseVectorKernels()) {
        InverseTransformBlockPairAvx2(A, OutA, StrideA, B, OutB, StrideB);
        return;
    }
    InverseTransformBlock(A, OutA, StrideA);
    InverseTransformBlock(B, OutB, StrideB);
}

uint8_t DcOnlySample(int16_t Dc)
{
    // Down the columns the DC term alone gives Dc * 2^kPass1Bits (the short way, wrapping in 16 bits); along the
    // rows that alone.
    const int32_t first = Wrapped16(Dc * (1 << kPass1Bits));
    return Sample(WrappedDescale(first * (1 << kConstBits), kSecondPassBits));
}

uint8_t EighthSample(int16_t Dc)
{
    // The library's table maps x & 1023: 0-127 to 128-255, up to 511 to 255, up to 895 to 0, the rest to 0-127.
    const int32_t index = WrappedDescale(Dc, 3) & 1023;
    if (index < 128)
        return static_cast<uint8_t>(index + kCentre);
    if (index < 512)
        return 255;
    if (index < 1024 - kCentre)
        return 0;
    return static_cast<uint8_t>(index - (1024 - kCentre));
}

namespace {

// The 2-point transform's weights of the odd inputs 1, 3, 5 and 7, in the method's 13 fraction bits.
constexpr int32_t kQuarter1 = 29692;  // 3.624509785
constexpr int32_t kQuarter3 = -10426; // -1.272758580
constexpr int32_t kQuarter5 = 6967;   // 0.850430095
constexpr int32_t kQuarter7 = -5906;  // -0.720959822
constexpr int kQuarterLimit = 2048;

// The two outputs of In[0], In[Step], ..., In[7 * Step], before descaling.
void QuarterPass(const int32_t* In, int Step, int32_t& First, int32_t& Second)
{
    const int32_t even = In[0] * (1 << (kConstBits + 2));
    const int32_t odd =
        In[Step] * kQuarter1 + In[3 * Step] * kQuarter3 + In[5 * Step] * kQuarter5 + In[7 * Step] * kQuarter7;
    First = even + odd;
    Second = even - odd;
}

} // namespace

bool QuarterBlock(const int16_t* Coefficients, uint8_t* Out, ptrdiff_t Stride)
{
    constexpr std::array<int, 5> used{0, 1, 3, 5, 7};
    int32_t in[64] = {};
    for (const int row : used)
        for (const int column : used) {
            const int32_t value = Coefficients[row * 8 + column];
            if (value > kQuarterLimit || value < -kQuarterLimit)
                return false;
            in[row * 8 + column] = value;
        }
    // Down the used columns into two rows, then along each row into two samples.
    int32_t work[2][8] = {};
    for (const int column : used) {
        int32_t first = 0, second = 0;
        QuarterPass(in + column, 8, first, second);
        work[0][column] = Descale(first, kConstBits - kPass1Bits + 2);
        work[1][column] = Descale(second, kConstBits - kPass1Bits + 2);
    }
    for (int row = 0; row < 2; ++row) {
        int32_t first = 0, second = 0;
        QuarterPass(work[row], 1, first, second);
        Out[row * Stride] = Sample(Descale(first, kSecondPassBits + 2));
        Out[row * Stride + 1] = Sample(Descale(second, kSecondPassBits + 2));
    }
    return true;
}

} // namespace qm::jpeg
