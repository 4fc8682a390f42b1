// The horizontal differencing loops, one pixel at a time with the samples of the pixel before held in locals:
// the sums of one sample never wait on a store of the sample before them.
#include "codecs/compression/tiff_predictor.h"

#include <array>

namespace qm::tiff {

namespace {

// Turns rows of interleaved samples into differences from the pixel before and back, in place. The
// public functions choose a template by sample count, so the inner loop has a fixed length; 8-bit
// rows with other counts take a plain loop over the bytes. The templates start their locals at
// zero, which leaves the first pixel unchanged.
template <int32_t S>
void DifferencePixels8(uint8_t* Row, int64_t Pixels)
{
    std::array<uint8_t, S> before{};
    for (int64_t x = 0; x < Pixels; ++x, Row += S)
        for (int32_t c = 0; c < S; ++c) {
            // Saved before the store overwrites it, since the next pixel is differenced against
            // the original value: 10, 13, 11 becomes 10, 3, 254.
            const uint8_t sample = Row[c];
            Row[c] = static_cast<uint8_t>(sample - before[c]);
            before[c] = sample;
        }
}

template <int32_t S>
void UndoPixels8(uint8_t* Row, int64_t Pixels)
{
    std::array<uint8_t, S> sum{};
    for (int64_t x = 0; x < Pixels; ++x, Row += S)
        for (int32_t c = 0; c < S; ++c) {
            // The cast wraps the sum modulo 256: 13 + 254 = 267 gives back 11.
            sum[c] = static_cast<uint8_t>(sum[c] + Row[c]);
            Row[c] = sum[c];
        }
}

template <int32_t S, bool Little>
void UndoPixels16(uint8_t* Row, int64_t Pixels)
{
    constexpr int32_t lo = Little ? 0 : 1, hi = 1 - lo;
    std::array<uint16_t, S> sum{};
    for (int64_t x = 0; x < Pixels; ++x, Row += 2 * S)
        for (int32_t c = 0; c < S; ++c) {
            uint8_t* p = Row + 2 * c;
            // Building the value from single bytes works on any host byte order and needs no
            // alignment of Row.
            sum[c] = static_cast<uint16_t>(sum[c] + (p[lo] | p[hi] << 8));
            p[lo] = static_cast<uint8_t>(sum[c]);
            p[hi] = static_cast<uint8_t>(sum[c] >> 8);
        }
}

template <bool Little>
void UndoPixels16(uint8_t* Row, int64_t Pixels, int32_t Samples)
{
    if (Samples == 1)
        UndoPixels16<1, Little>(Row, Pixels);
    else if (Samples == 3)
        UndoPixels16<3, Little>(Row, Pixels);
    else if (Samples == 4)
        UndoPixels16<4, Little>(Row, Pixels);
}

} // namespace

void DifferenceRow8(uint8_t* Row, int64_t Pixels, int32_t Samples)
{
    switch (Samples) {
    case 1:
        return DifferencePixels8<1>(Row, Pixels);
    case 2:
        return DifferencePixels8<2>(Row, Pixels);
    case 3:
        return DifferencePixels8<3>(Row, Pixels);
    case 4:
        return DifferencePixels8<4>(Row, Pixels);
    default:
        // Goes from the end backwards so that Row[i - Samples] still holds its original value when
        // it is subtracted.
        for (int64_t i = Pixels * Samples - 1; i >= Samples; --i)
            Row[i] = static_cast<uint8_t>(Row[i] - Row[i - Samples]);
    }
}

void UndoDifferences8(uint8_t* Row, int64_t Pixels, int32_t Samples)
{
    switch (Samples) {
    case 1:
        return UndoPixels8<1>(Row, Pixels);
    case 2:
        return UndoPixels8<2>(Row, Pixels);
    case 3:
        return UndoPixels8<3>(Row, Pixels);
    case 4:
        return UndoPixels8<4>(Row, Pixels);
    default:
        // Goes forwards, because Row[i - Samples] must already be restored when it is added.
        for (int64_t i = Samples; i < Pixels * Samples; ++i)
            Row[i] = static_cast<uint8_t>(Row[i] + Row[i - Samples]);
    }
}

void UndoDifferences16(uint8_t* Row, int64_t Pixels, int32_t Samples, bool LittleEndian)
{
    // The byte order becomes a template argument, so it is tested once a row and not for each
    // sample.
    if (LittleEndian)
        UndoPixels16<true>(Row, Pixels, Samples);
    else
        UndoPixels16<false>(Row, Pixels, Samples);
}

} // namespace qm::tiff
