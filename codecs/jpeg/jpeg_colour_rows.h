// The rows a colour JPEG's components are coded from, made as the JPEG library makes them: blue-green-red pixels
// converted to Y, Cb and Cr with the library's fixed-point weights and rounding, and chroma rows halved across
// (and down) with the library's alternating rounding.
#pragma once

#include <cstdint>

namespace qm::jpeg {

// Y, Cb and Cr of Width pixels of a blue-green-red row.
void ConvertRowToYCbCr(const uint8_t* Bgr, int Width, uint8_t* Y, uint8_t* Cb, uint8_t* Cr);

// The first pixels of two rows at once for 4:2:0: their Y rows, and their Cb and Cr halved across and down (as
// HalveRowPair does from full rows). Returns how many pixels of each row it did, a multiple of 16 (0 where the
// processor lacks the vector instructions it uses); the caller does the rest.
int ConvertRowPairTo420(const uint8_t* Top, const uint8_t* Bottom, int Width, uint8_t* YTop, uint8_t* YBottom,
                        uint8_t* Cb, uint8_t* Cr);

// Width samples, each the rounded mean of two neighbours of Row (rounding half down at even positions, half up
// at odd ones; Out's first sample is at an even position of its row).
void HalveRow(const uint8_t* Row, int Width, uint8_t* Out);

// Width samples, each the rounded mean of a 2 x 2 square of Top and Bottom (rounding by 1 at even positions and by
// 2 at odd ones, over four; Out's first sample is at an even position of its row).
void HalveRowPair(const uint8_t* Top, const uint8_t* Bottom, int Width, uint8_t* Out);

} // namespace qm::jpeg
