// A scanned page as a memory bitmap: a bitmap without file header, its information header, palette and rows
// bottom-up, each padded to 4 bytes. The layouts it carries are 1-bit (SANE's set bit is black, the palette
// says so), 8-bit grey and 24-bit colour; 16-bit samples keep their upper byte.
#pragma once

#include "platform/devices/scanner/scanner.h"

#include <cstdint>
#include <vector>

namespace qm::wia {

// Writes the bitmap into Out, with a bitmap file's header first when FileHeader is set. Out keeps its storage
// from page to page: a page is as large as the scanner makes it, and fresh memory of that size costs more than
// the writing. False, with Out empty, for a page no memory bitmap can carry (no pixels, an unknown depth, more
// than 2 GB).
bool WritePageBitmap(const qm::scanner::TScannedPage& Page, int32_t DotsPerInch, bool FileHeader,
                     std::vector<uint8_t>& Out);

} // namespace qm::wia
