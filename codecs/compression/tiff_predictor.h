// TIFF's horizontal differencing (predictor 2): each sample stored as its difference from the same sample of the
// pixel before, modulo the sample's range; the row's first pixel is stored as it is.
#pragma once

#include <cstdint>

namespace qm::tiff {

// Differences a row of Pixels pixels of Samples 8-bit samples each, in place.
void DifferenceRow8(uint8_t* Row, int64_t Pixels, int32_t Samples);

// Undoes the differencing of a row of Pixels pixels of Samples 8-bit samples each, in place.
void UndoDifferences8(uint8_t* Row, int64_t Pixels, int32_t Samples);
// The same for 16-bit samples stored in the given byte order; Samples 1, 3 or 4 (other rows are left as they are).
void UndoDifferences16(uint8_t* Row, int64_t Pixels, int32_t Samples, bool LittleEndian);

} // namespace qm::tiff
