// The scan of a baseline colour JPEG coded by our own loops rather than the library's, for the settings a save
// uses most: a blue-green-red picture written as YCbCr at 4:4:4, 4:2:2 or 4:2:0 with the accurate integer DCT,
// the standard or any given Huffman tables, one scan, no restart markers, no smoothing. The library still writes
// every marker and table; the coded data is the library's byte for byte, made in one pass over each band of rows
// (colour conversion, subsampling, transform, quantisation and coding) instead of the library's stages.
#pragma once

#include "codecs/jpeg/jpeg_library.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class TCVBitmap;

namespace qm::jpeg {

// A started compressor's scan as this coder codes it: its tables and MCU layout, made once.
class TScanEncoder
{
public:
    virtual ~TScanEncoder() = default;
    // Codes the rows of Bitmap (cv24RGB, the compressor's size) as the compressor's scan, then writes the end of
    // the image and ends the destination, in place of the library's scanline calls and its finish; the caller has
    // had the library write the headers. RowsDone is told the rows coded after each band of rows (8 or 16); the
    // abort flag is read after each band and stops the coding there (the data then ends where it stopped). The
    // destination's methods run outside the library's protected calls, so they must never raise its errors (the
    // codec's own destination never does).
    virtual void Encode(TCVBitmap& Bitmap, const std::function<void(int32_t RowsDone)>& RowsDone,
                        const std::atomic<bool>& Abort) = 0;
};

// The coder for the started compressor's scan (its headers not yet written) when its settings are ones the coder
// codes and saves may use it; nil otherwise. Info must outlive it.
std::unique_ptr<TScanEncoder> MakeScanEncoder(jpeg_compress_struct& Info);

// Whether saves code their scans here (the default) or leave them to the library; the tests compare the two.
void AllowScanEncoder(bool Allowed);

} // namespace qm::jpeg
