#include "codecs/jpeg/jpeg_forward_dct.h"

#include "platform/base/cpu_features.h"

#include <bit>
#include <cstdlib>

namespace qm::jpeg {

namespace {

// The accurate method's fixed-point constants (13 fraction bits) and the two scalings: the row pass keeps 2 bits
// more than the samples, the column pass takes them off again.
constexpr int kConstBits = 13;
constexpr int kPass1Bits = 2;
constexpr int32_t kFix0298 = 2446;
constexpr int32_t kFix0390 = 3196;
constexpr int32_t kFix0541 = 4433;
constexpr int32_t kFix0765 = 6270;
constexpr int32_t kFix0899 = 7373;
constexpr int32_t kFix1175 = 9633;
constexpr int32_t kFix1501 = 12299;
constexpr int32_t kFix1847 = 15137;
constexpr int32_t kFix1961 = 16069;
constexpr int32_t kFix2053 = 16819;
constexpr int32_t kFix2562 = 20995;
constexpr int32_t kFix3072 = 25172;

constexpr int32_t Descale(int32_t X, int N)
{
    return (X + (1 << (N - 1))) >> N;
}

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

void TransformBlockScalar(const uint8_t* Samples, ptrdiff_t Stride, const TQuantiser& Q, int16_t* Out)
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
    for (int i = 0; i < 64; ++i)
        Out[i] = Quantise(coefficients[i], Q, i);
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

void TransformBlock(const uint8_t* Samples, ptrdiff_t Stride, const TQuantiser& Q, int16_t* Out)
{
    TransformBlockScalar(Samples, Stride, Q, Out);
}

void TransformBlockPair(const uint8_t* A, ptrdiff_t StrideA, const TQuantiser& QA, int16_t* OutA, const uint8_t* B,
                        ptrdiff_t StrideB, const TQuantiser& QB, int16_t* OutB)
{
    TransformBlockScalar(A, StrideA, QA, OutA);
    TransformBlockScalar(B, StrideB, QB, OutB);
}

} // namespace qm::jpeg
