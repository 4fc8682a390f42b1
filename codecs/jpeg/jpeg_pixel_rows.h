// The pixel rows a colour JPEG's decoded components make, as the JPEG library makes them: chroma brought to full
// resolution (repeated, or by the library's triangle filter across and down with its rounding), then Y, Cb and Cr
// turned into blue, green and red with its fixed-point weights.
#pragma once

#include <cstdint>

namespace qm::jpeg {

// How the chroma rows relate to the pixel rows.
enum class TChromaSampling
{
    Full,       // a chroma sample per pixel
    Repeated,   // one per two pixels across, each taken twice
    HalfAcross, // one per two pixels across, filtered: 3/4 the nearer sample, 1/4 the next
    HalfBoth,   // one per two pixels across and down, filtered so both ways
};

// The chroma of one pixel row: Near the chroma row the pixel row lies in; for HalfBoth, Far the chroma row on the
// pixel row's side of it (above for the upper row of the pair, below for the lower). For the filtered samplings a
// row's samples -1 and its last + 1 must be readable, copies of their neighbours.
struct TChromaRow
{
    const uint8_t* Near;
    const uint8_t* Far;
};

// Width blue-green-red pixels from a Y row and its chroma rows. The rows must be readable 32 samples (16 chroma
// samples where halved) past what Width needs.
void MakePixelRow(TChromaSampling Sampling, const uint8_t* Y, TChromaRow Cb, TChromaRow Cr, int Width, uint8_t* Bgr);

} // namespace qm::jpeg
