// The scan of a baseline JPEG decoded by our own loops rather than the library's, for the files loads meet most:
// one sequential Huffman scan of 8-bit YCbCr at 4:4:4, 4:2:2 or 4:2:0, or of grey, at full size or at an eighth
// of it (as thumbnails load), with or without restart markers. The library still reads every marker and table up to the
// scan; the rows are the library's byte for byte (its accurate integer inverse DCT, its triangle filter for chroma, its
// colour weights), made in one pass over each band of rows instead of the library's stages.
//
// Only clean data is decoded here: where the library would warn, resynchronise or guess (a code no table has, a
// coefficient past a block's end, data cut short, bytes between the data and its markers, a missing end of image),
// the decoder reports so, having read part of the data, and the caller lets the library decode the scan from its
// start as it would have.
#pragma once

#include "codecs/jpeg/jpeg_library.h"

#include <cstdint>
#include <memory>

namespace qm::jpeg {

// The pixel rows the decoder makes.
enum class TPixelLayout
{
    Bgr,       // three bytes a pixel: blue, green, red (a YCbCr file)
    Grey,      // a byte a pixel (a grey file)
    GreyAsBgr, // a grey file's samples, each three times
};

// Where the rows go and who hears of them.
class TDecodedRows
{
public:
    virtual ~TDecodedRows() = default;
    // The row Y of the picture (width times the layout's bytes).
    virtual uint8_t* Row(int32_t Y) = 0;
    // Told the rows made so far after each row; false stops the decoding.
    virtual bool RowsDone(int32_t Count) = 0;
};

enum class TScanResult
{
    Done,     // every row made and the end of the image reached
    NotClean, // the data is not what this decoder takes; rows made so far are to be made again
    Stopped,  // RowsDone asked to stop
};

// A decompressor's scan as this decoder decodes it: its tables and layout, made once.
class TScanDecoder
{
public:
    virtual ~TScanDecoder() = default;
    // Decodes the scan from the source manager's next byte. The source's methods run outside the library's
    // protected calls, so they must never raise its errors (the codec's own source never does).
    virtual TScanResult Decode(TDecodedRows& Rows) = 0;
    // The picture's size as decoded (an eighth of the file's, rounded up, in a load at that scale).
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
};

// The decoder for a decompressor whose header has been read (up to the scan's data, the decompression not
// started), when its settings and tables are ones this decoder decodes and loads may use it; nil otherwise.
std::unique_ptr<TScanDecoder> MakeScanDecoder(j_decompress_ptr Info, TPixelLayout Layout);

// Whether loads decode their scans here (the default) or leave them to the library; the tests compare the two.
void AllowScanDecoder(bool Allowed);

} // namespace qm::jpeg
