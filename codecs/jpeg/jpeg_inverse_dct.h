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

} // namespace qm::jpeg
