#include "codecs/jpeg/jpeg_forward_dct.h"

#include "codecs/jpeg/jpeg_dct_constants.h"
#include "codecs/jpeg/jpeg_format.h"
#include "codecs/jpeg/jpeg_vector_kernels.h"

#include <bit>
#include <cstdlib>

#include <immintrin.h>

namespace qm::jpeg {

namespace {

// One 8-point pass over In[0], In[Step], ... into Out likewise. The even outputs 0 and 4 are shifted left by
// EvenShift (the row pass) or descaled by -EvenShift (the column pass); the others descaled by OddBits.
template <int EvenShift, int OddBits>
void Pass(const int32_t* In, int Step, int32_t* Out)
{
    const int32_t tmp0 = In[0] + In[7 * Step];
    const int32_t tmp7 = In[0] - In[7 * Step];
    const int32_t tmp1 = In[Step] + In[6 * Step];
    const int32_t tmp6 = In[Step] - In[6 * Step];
    const int32_t tmp2 = In[2 * Step] + In[5 * Step];
    const int32_t tmp5 = In[2 * Step] - In[5 * Step];
    const int32_t tmp3 = In[3 * Step] + In[4 * Step];
    const int32_t tmp4 = In[3 * Step] - In[4 * Step];

    const int32_t tmp10 = tmp0 + tmp3;
    const int32_t tmp13 = tmp0 - tmp3;
    const int32_t tmp11 = tmp1 + tmp2;
    const int32_t tmp12 = tmp1 - tmp2;
    if constexpr (EvenShift >= 0) {
        Out[0] = (tmp10 + tmp11) * (1 << EvenShift);
        Out[4 * Step] = (tmp10 - tmp11) * (1 << EvenShift);
    } else {
        Out[0] = Descale(tmp10 + tmp11, -EvenShift);
        Out[4 * Step] = Descale(tmp10 - tmp11, -EvenShift);
    }
    const int32_t z1 = (tmp12 + tmp13) * kFix0541;
    Out[2 * Step] = Descale(z1 + tmp13 * kFix0765, OddBits);
    Out[6 * Step] = Descale(z1 - tmp12 * kFix1847, OddBits);

    const int32_t z5 = (tmp4 + tmp5 + tmp6 + tmp7) * kFix1175;
    const int32_t o1 = -(tmp4 + tmp7) * kFix0899;
    const int32_t o2 = -(tmp5 + tmp6) * kFix2562;
    const int32_t o3 = -(tmp4 + tmp6) * kFix1961 + z5;
    const int32_t o4 = -(tmp5 + tmp7) * kFix0390 + z5;
    Out[7 * Step] = Descale(tmp4 * kFix0298 + o1 + o3, OddBits);
    Out[5 * Step] = Descale(tmp5 * kFix2053 + o2 + o4, OddBits);
    Out[3 * Step] = Descale(tmp6 * kFix3072 + o2 + o3, OddBits);
    Out[Step] = Descale(tmp7 * kFix1501 + o1 + o4, OddBits);
}

int16_t Quantise(int32_t Value, const TQuantiser& Q, int I)
{
    const auto magnitude = static_cast<uint32_t>(std::abs(Value));
    const auto q = static_cast<int32_t>(((magnitude + Q.Correction[I]) * Q.Reciprocal[I]) >> Q.Shift[I]);
    return static_cast<int16_t>(Value < 0 ? -q : q);
}

void TransformBlockScalar(const uint8_t* Samples, ptrdiff_t Stride, const TQuantiser& Q, TBlockCoefficients& Out)
{
    int32_t work[64];
    for (int y = 0; y < 8; ++y) {
        int32_t row[8];
        for (int x = 0; x < 8; ++x)
            row[x] = Samples[y * Stride + x] - 128;
        Pass<kPass1Bits, kConstBits - kPass1Bits>(row, 1, work + y * 8);
    }
    int32_t coefficients[64];
    for (int x = 0; x < 8; ++x)
        Pass<-kPass1Bits, kConstBits + kPass1Bits>(work + x, 8, coefficients + x);
    for (size_t i = 0; i < 64; ++i)
        Out.Values[i] = Quantise(coefficients[i], Q, static_cast<int>(i));
    DescribeCoefficients(Out);
}

// ------------------------------------------------------------------------------------------- AVX2, two blocks
// Each register holds a row of 8 values of block A in its low half and the same row of block B in its high half;
// every step works within the halves, so the two blocks go through the method side by side. The products are
// formed as pairs (a * x + b * y in 32 bits) from coefficients summed beforehand, which in integers gives exactly
// the method's sums of products.

// One pass over the eight registers (element k of each line in R[k]), as Pass above.
template <bool RowPass>
[[gnu::target("avx2"), gnu::always_inline]] inline void PassAvx2(__m256i* R)
{
    constexpr int oddBits = RowPass ? kConstBits - kPass1Bits : kConstBits + kPass1Bits;
    const __m256i tmp0 = _mm256_add_epi16(R[0], R[7]), tmp7 = _mm256_sub_epi16(R[0], R[7]);
    const __m256i tmp1 = _mm256_add_epi16(R[1], R[6]), tmp6 = _mm256_sub_epi16(R[1], R[6]);
    const __m256i tmp2 = _mm256_add_epi16(R[2], R[5]), tmp5 = _mm256_sub_epi16(R[2], R[5]);
    const __m256i tmp3 = _mm256_add_epi16(R[3], R[4]), tmp4 = _mm256_sub_epi16(R[3], R[4]);
    const __m256i tmp10 = _mm256_add_epi16(tmp0, tmp3), tmp13 = _mm256_sub_epi16(tmp0, tmp3);
    const __m256i tmp11 = _mm256_add_epi16(tmp1, tmp2), tmp12 = _mm256_sub_epi16(tmp1, tmp2);
    if constexpr (RowPass) {
        R[0] = _mm256_slli_epi16(_mm256_add_epi16(tmp10, tmp11), kPass1Bits);
        R[4] = _mm256_slli_epi16(_mm256_sub_epi16(tmp10, tmp11), kPass1Bits);
    } else {
        const __m256i round = _mm256_set1_epi16(1 << (kPass1Bits - 1));
        R[0] = _mm256_srai_epi16(_mm256_add_epi16(_mm256_add_epi16(tmp10, tmp11), round), kPass1Bits);
        R[4] = _mm256_srai_epi16(_mm256_add_epi16(_mm256_sub_epi16(tmp10, tmp11), round), kPass1Bits);
    }
    const __m256i evenLo = _mm256_unpacklo_epi16(tmp13, tmp12), evenHi = _mm256_unpackhi_epi16(tmp13, tmp12);
    R[2] = Products<oddBits>(evenLo, evenHi, PairFactors(kFix0541 + kFix0765, kFix0541));
    R[6] = Products<oddBits>(evenLo, evenHi, PairFactors(kFix0541, kFix0541 - kFix1847));

    const __m256i lo45 = _mm256_unpacklo_epi16(tmp4, tmp5), hi45 = _mm256_unpackhi_epi16(tmp4, tmp5);
    const __m256i lo67 = _mm256_unpacklo_epi16(tmp6, tmp7), hi67 = _mm256_unpackhi_epi16(tmp6, tmp7);
    // Each odd output as weights of tmp4 to tmp7, the shared products z1 to z5 multiplied out.
    R[7] = Products<oddBits>(lo45, hi45, PairFactors(kFix0298 - kFix0899 - kFix1961 + kFix1175, kFix1175), lo67, hi67,
                             PairFactors(kFix1175 - kFix1961, kFix1175 - kFix0899));
    R[5] = Products<oddBits>(lo45, hi45, PairFactors(kFix1175, kFix2053 - kFix2562 - kFix0390 + kFix1175), lo67, hi67,
                             PairFactors(kFix1175 - kFix2562, kFix1175 - kFix0390));
    R[3] = Products<oddBits>(lo45, hi45, PairFactors(kFix1175 - kFix1961, kFix1175 - kFix2562), lo67, hi67,
                             PairFactors(kFix3072 - kFix2562 - kFix1961 + kFix1175, kFix1175));
    R[1] = Products<oddBits>(lo45, hi45, PairFactors(kFix1175 - kFix0899, kFix1175 - kFix0390), lo67, hi67,
                             PairFactors(kFix1175, kFix1501 - kFix0899 - kFix0390 + kFix1175));
}

// Row I of two tables side by side.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i TableRows(const uint16_t* A, const uint16_t* B)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(A))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(B)), 1);
}

// For each sixteenth K of the zigzag order and each pair of rows J of the block, the byte shuffle that moves the
// flags of those rows' values (one byte each, in row order) to their places in that sixteenth (the rest clears).
struct TZigzagShuffles
{
    std::array<std::array<std::array<int8_t, 16>, 4>, 4> Bytes{};
    std::array<std::array<bool, 4>, 4> Used{};
};

constexpr TZigzagShuffles MakeZigzagShuffles()
{
    TZigzagShuffles s;
    for (auto& sixteenth : s.Bytes)
        for (auto& rows : sixteenth)
            rows.fill(-1);
    for (size_t k = 0; k < 64; ++k) {
        const size_t sixteenth = k / 16, place = k % 16, rows = kZigzag[k] / 16;
        s.Bytes[sixteenth][rows][place] = static_cast<int8_t>(kZigzag[k] % 16);
        s.Used[sixteenth][rows] = true;
    }
    return s;
}

constexpr TZigzagShuffles kZigzagShuffles = MakeZigzagShuffles();

// The low half of V to A, the high half to B (eight 16-bit values each).
template <class T>
[[gnu::target("avx2"), gnu::always_inline]] inline void StoreHalves(__m256i V, T* A, T* B)
{
    _mm_store_si128(reinterpret_cast<__m128i*>(A), _mm256_castsi256_si128(V));
    _mm_store_si128(reinterpret_cast<__m128i*>(B), _mm256_extracti128_si256(V, 1));
}

// The number of set bits of each 16-bit value, by a table of the nibbles' counts.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i CountOnes(__m256i V)
{
    const __m256i nibbleCounts = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, //
                                                  0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
    const __m256i low = _mm256_set1_epi8(0x0F);
    const __m256i perByte =
        _mm256_add_epi8(_mm256_shuffle_epi8(nibbleCounts, _mm256_and_si256(V, low)),
                        _mm256_shuffle_epi8(nibbleCounts, _mm256_and_si256(_mm256_srli_epi16(V, 4), low)));
    return _mm256_and_si256(_mm256_add_epi16(perByte, _mm256_srli_epi16(perByte, 8)), _mm256_set1_epi16(0xFF));
}

// The two blocks' rows (A's in the low halves) stored, made ready for the coder.
[[gnu::target("avx2"), gnu::always_inline]] inline void StoreBlocks(const __m256i* Rows, TBlockCoefficients& OutA,
                                                                    TBlockCoefficients& OutB)
{
    const __m256i zero = _mm256_setzero_si256();
    __m256i zeroFlags[4];
    for (size_t y = 0; y < 8; ++y) {
        const __m256i v = Rows[y];
        StoreHalves(v, OutA.Values.data() + 8 * y, OutB.Values.data() + 8 * y);
        // The magnitude's bits all set below its highest (2^size - 1) give the one's complement's bits and, counted,
        // the size.
        const __m256i magnitude = _mm256_abs_epi16(v);
        __m256i ones = _mm256_or_si256(magnitude, _mm256_srli_epi16(magnitude, 1));
        ones = _mm256_or_si256(ones, _mm256_srli_epi16(ones, 2));
        ones = _mm256_or_si256(ones, _mm256_srli_epi16(ones, 4));
        ones = _mm256_or_si256(ones, _mm256_srli_epi16(ones, 8));
        const __m256i bits = _mm256_xor_si256(magnitude, _mm256_and_si256(ones, _mm256_srai_epi16(v, 15)));
        StoreHalves(bits, OutA.Bits.data() + 8 * y, OutB.Bits.data() + 8 * y);
        StoreHalves(CountOnes(ones), OutA.Size.data() + 8 * y, OutB.Size.data() + 8 * y);
        if (y % 2 == 1)
            zeroFlags[y / 2] = _mm256_packs_epi16(_mm256_cmpeq_epi16(Rows[y - 1], zero), _mm256_cmpeq_epi16(v, zero));
    }
    uint64_t zerosA = 0, zerosB = 0;
    for (size_t k = 0; k < 4; ++k) {
        __m256i flags = _mm256_setzero_si256();
        for (size_t j = 0; j < 4; ++j)
            if (kZigzagShuffles.Used[k][j]) {
                const __m128i shuffle =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(kZigzagShuffles.Bytes[k][j].data()));
                flags = _mm256_or_si256(flags, _mm256_shuffle_epi8(zeroFlags[j], _mm256_broadcastsi128_si256(shuffle)));
            }
        const auto bits = static_cast<uint32_t>(_mm256_movemask_epi8(flags));
        zerosA |= static_cast<uint64_t>(bits & 0xFFFFU) << (16 * k);
        zerosB |= static_cast<uint64_t>(bits >> 16) << (16 * k);
    }
    OutA.NonZero = ~zerosA;
    OutB.NonZero = ~zerosB;
}

// Adjacent: B lies 8 samples right of A in the same rows, so each row of both is one 16-byte load.
template <bool Adjacent>
[[gnu::target("avx2")]] void TransformBlockPairAvx2(const uint8_t* A, ptrdiff_t StrideA, const TQuantiser& QA,
                                                    TBlockCoefficients& OutA, const uint8_t* B, ptrdiff_t StrideB,
                                                    const TQuantiser& QB, TBlockCoefficients& OutB)
{
    __m256i r[8];
    const __m256i centre = _mm256_set1_epi16(128);
    for (int y = 0; y < 8; ++y) {
        __m128i both;
        if constexpr (Adjacent) {
            both = _mm_loadu_si128(reinterpret_cast<const __m128i*>(A + y * StrideA));
        } else {
            const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(A + y * StrideA));
            const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(B + y * StrideB));
            both = _mm_unpacklo_epi64(a, b);
        }
        r[y] = _mm256_sub_epi16(_mm256_cvtepu8_epi16(both), centre);
    }
    Transpose(r);
    PassAvx2<true>(r);
    Transpose(r);
    PassAvx2<false>(r);
    for (int y = 0; y < 8; ++y) {
        const size_t at = static_cast<size_t>(y) * 8;
        const __m256i magnitude =
            _mm256_add_epi16(_mm256_abs_epi16(r[y]), TableRows(&QA.Correction[at], &QB.Correction[at]));
        const __m256i divided =
            _mm256_mulhi_epu16(_mm256_mulhi_epu16(magnitude, TableRows(&QA.Reciprocal[at], &QB.Reciprocal[at])),
                               TableRows(&QA.Scale[at], &QB.Scale[at]));
        r[y] = _mm256_sign_epi16(divided, r[y]);
    }
    StoreBlocks(r, OutA, OutB);
}

} // namespace

bool MakeQuantiser(const JQUANT_TBL& Table, TQuantiser& Q)
{
    for (int i = 0; i < 64; ++i) {
        const unsigned value = Table.quantval[i];
        if (value < 1 || value > 255)
            return false;
        const uint32_t divisor = value * 8;
        // With b the divisor's highest bit, 2^(16 + b) / divisor lies in 2^15 - 2^16: a 16-bit reciprocal whose
        // rounding the correction makes exact for every 16-bit magnitude.
        int shift = 16 + static_cast<int>(std::bit_width(divisor)) - 1;
        uint32_t reciprocal = (1U << shift) / divisor;
        const uint32_t remainder = (1U << shift) % divisor;
        uint32_t correction = divisor / 2;
        if (remainder == 0) {
            reciprocal >>= 1;
            --shift;
        } else if (remainder <= divisor / 2) {
            ++correction;
        } else {
            ++reciprocal;
        }
        Q.Reciprocal[i] = static_cast<uint16_t>(reciprocal);
        Q.Correction[i] = static_cast<uint16_t>(correction);
        Q.Scale[i] = static_cast<uint16_t>(1U << (32 - shift));
        Q.Shift[i] = static_cast<uint8_t>(shift);
    }
    return true;
}

void DescribeCoefficients(TBlockCoefficients& Block)
{
    Block.NonZero = 0;
    for (size_t i = 0; i < 64; ++i) {
        const TCodedValue coded = CodedValue(Block.Values[i]);
        Block.Size[i] = static_cast<uint16_t>(coded.Size);
        Block.Bits[i] = static_cast<uint16_t>(coded.Bits);
    }
    for (size_t k = 0; k < 64; ++k)
        Block.NonZero |= static_cast<uint64_t>(Block.Values[kZigzag[k]] != 0) << k;
}

void TransformBlock(const uint8_t* Samples, ptrdiff_t Stride, const TQuantiser& Q, TBlockCoefficients& Out)
{
    TransformBlockScalar(Samples, Stride, Q, Out);
}

void TransformBlockPair(const uint8_t* A, ptrdiff_t StrideA, const TQuantiser& QA, TBlockCoefficients& OutA,
                        const uint8_t* B, ptrdiff_t StrideB, const TQuantiser& QB, TBlockCoefficients& OutB)
{
    if (UseVectorKernels()) {
        if (B == A + 8 && StrideB == StrideA)
            TransformBlockPairAvx2<true>(A, StrideA, QA, OutA, B, StrideB, QB, OutB);
        else
            TransformBlockPairAvx2<false>(A, StrideA, QA, OutA, B, StrideB, QB, OutB);
        return;
    }
    TransformBlockScalar(A, StrideA, QA, OutA);
    TransformBlockScalar(B, StrideB, QB, OutB);
}

} // namespace qm::jpeg
