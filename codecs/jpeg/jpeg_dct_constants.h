// The fixed-point arithmetic of the accurate integer DCT, forward and inverse, as the JPEG library has it.
#pragma once

#include <cstdint>

namespace qm::jpeg {

// The accurate method's fixed-point constants (13 fraction bits) and the 2 bits more than its result that the
// first of its two passes keeps, the second taking them off again.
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

// X divided by 2^N, rounded half up.
constexpr int32_t Descale(int32_t X, int N)
{
    return (X + (1 << (N - 1))) >> N;
}

} // namespace qm::jpeg
