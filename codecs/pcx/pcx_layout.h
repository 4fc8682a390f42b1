// The PCX header the reader and writer share.
#pragma once

#include <cstdint>

namespace qm::pcx {

inline constexpr int32_t kHeaderSize = 128;
inline constexpr int32_t kPaletteSize = 768;
inline constexpr uint8_t kManufacturer = 10;
inline constexpr uint8_t kPaletteMark = 12; // before the 256-colour palette

// Offsets of the header fields.
inline constexpr int32_t kVersionAt = 1;
inline constexpr int32_t kEncodingAt = 2;
inline constexpr int32_t kBitsAt = 3;
inline constexpr int32_t kWindowAt = 4; // xmin, ymin, xmax, ymax
inline constexpr int32_t kDpiAt = 12;
inline constexpr int32_t kPalette16At = 16;
inline constexpr int32_t kPlanesAt = 65;
inline constexpr int32_t kBytesPerLineAt = 66;
inline constexpr int32_t kPaletteInfoAt = 68;

} // namespace qm::pcx
