// A scanned page as a memory bitmap: a bitmap without file header, its information header, palette and rows
// bottom-up, each padded to 4 bytes. The layouts it carries are 1-bit (SANE's set bit is black, the palette
// says so), 8-bit grey and 24-bit colour; 16-bit samples keep their upper byte.
#pragma once

#include "platform/devices/scanner/scanner.h"

#include <cstdint>
#include <vector>

namespace qm::wia {

// The bitmap, or an empty vector for a page no memory bitmap can carry (no pixels, an unknown depth, more than
// 2 GB).
std::vector<uint8_t> MemoryBitmapFromPage(const qm::scanner::TScannedPage& Page, int32_t DotsPerInch);

} // namespace qm::wia
