// One block's way back from its dequantised coefficients to samples: the accurate integer inverse DCT as the JPEG
// library's vector loops compute it, so that a picture decoded here has the library's bytes: the first pass's
// results held in 16 bits (saturating), the samples clamped to 0-255.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qm::jpeg {

// The 8 x 8 samples of a block's coefficients (natural order, already multiplied by their steps), written to Out
// (rows Stride bytes apart).
void InverseTransformBlock(const int16_t* Coefficients, uint8_t* Out, ptrdiff_t Stride);

// The same for two blocks; chooses vector instructions where the processor has them.
void InverseTransformBlockPair(const int16_t* A, uint8_t* OutA, ptrdiff_t StrideA, const int16_t* B, uint8_t* OutB,
                               ptrdiff_t StrideB);

// The samples of a block whose only coefficient is its DC term (already multiplied by its step): all one value.
uint8_t DcOnlySample(int16_t Dc);

// A block decoded at an eighth of its size, as the library's smallest transform makes it: the one sample, the DC
// term's mean, its range limited modulo 1024 as the library's table does beyond the samples' range.
uint8_t EighthSample(int16_t Dc);

// A block decoded at a quarter of its size: its 2 x 2 samples from the coefficients of rows and columns 0, 1, 3, 5
// and 7, as the library's vector loop computes them. False (nothing written) when one of those coefficients
// lies beyond +-2048, where no sound file's do and the library's loops might round differently.
bool QuarterBlock(const int16_t* Coefficients, uint8_t* Out, ptrdiff_t Stride);

} // namespace qm::jpeg
