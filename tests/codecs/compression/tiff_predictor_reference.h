// The horizontal differencing loops of the TIFF reader and writer as they stood before they went one pixel at a
// time: the reference for the byte-for-byte comparison test.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qm::test::reference {

// The writer's loop over an 8-bit RGB row of RowBytes bytes.
void DifferenceRgbRow(uint8_t* Row, size_t RowBytes);
// The reader's loops over a row of Width pixels of Samples samples (16-bit: Samples 1, 3 or 4).
void UndoDifferences8(uint8_t* Row, int32_t Width, int32_t Samples);
void UndoDifferences16(uint8_t* Row, int32_t Width, int32_t Samples, bool LittleEndian);

} // namespace qm::test::reference
