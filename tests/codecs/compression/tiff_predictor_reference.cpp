// The horizontal differencing loops of the TIFF reader and writer as they stood before they went one pixel at a
// time, kept unchanged as the reference the byte-for-byte comparison test holds the current ones to.
#include "tiff_predictor_reference.h"

namespace qm::test::reference {

void DifferenceRgbRow(uint8_t* Row, size_t RowBytes)
{
    for (size_t i = RowBytes - 1; i >= 3; --i)
        Row[i] = static_cast<uint8_t>(Row[i] - Row[i - 3]);
}

void UndoDifferences8(uint8_t* Row, int32_t Width, int32_t Samples)
{
    const int64_t samples = int64_t{Width} * Samples;
    const int32_t spp = Samples;
    for (int64_t i = spp; i < samples; ++i)
        Row[i] = static_cast<uint8_t>(Row[i] + Row[i - spp]);
}

void UndoDifferences16(uint8_t* Row, int32_t Width, int32_t Samples, bool LittleEndian)
{
    const int64_t samples = int64_t{Width} * Samples;
    const int32_t spp = Samples;
    for (int64_t i = spp; i < samples; ++i) {
        uint8_t* p = Row + 2 * i;
        const uint8_t* q = Row + 2 * (i - spp);
        const int lo = LittleEndian ? 0 : 1, hi = 1 - lo;
        const auto sum = static_cast<uint16_t>((p[lo] | p[hi] << 8) + (q[lo] | q[hi] << 8));
        p[lo] = static_cast<uint8_t>(sum);
        p[hi] = static_cast<uint8_t>(sum >> 8);
    }
}

} // namespace qm::test::reference
