// Drawing a packed DIB 1:1 into a DIB-section bitmap, as the video readers do with each frame.
#pragma once

#include <cstdint>
#include <span>

class TCVDibbitmap;

// Checks the DIB against its bytes (header, sizes, colour table, masks, rows; the rows from Bits when Bits has
// an address) and refuses it with 0, Dest untouched, before anything is allocated; a bit count of 0 (embedded
// compressed data) is refused too. Otherwise Dest gets the DIB's width and height at 1 bit (1-bit DIBs) or 24
// bits, the DIB is drawn into it through the DrawDib service (layouts the service cannot draw are converted by
// the DIB import instead), and the result is the DIB's bit count. Valid layouts that carry no convertible rows
// (run-length encoded, unknown codes) leave Dest allocated and blank.
int32_t _CVCopyDIB2Bitmap2Ex(std::span<const uint8_t> Dib, TCVDibbitmap& Dest, std::span<const uint8_t> Bits = {});
