// What the TIFF reader's directory stage hands to its strip stage.
#pragma once

#include <cstdint>
#include <vector>

#include "codecs/common/tiff_tags.h"
#include "core/base/defs.h"
#include "core/base/io_globals.h"

class TCVBitmap;
class TCVMask;
class TIOParamsVals;

namespace qm::tiff {

// The most samples a pixel may have: four colour samples and the extra samples the conversions look at, with
// room to spare. A file claiming more describes no layout this reader converts.
inline constexpr int32_t kMaxSamplesPerPixel = 16;

// The working state of one page read.
struct TTIFFVars
{
    int32_t ImageWidth = 0;
    int32_t ImageLength = 0;
    int32_t SamplesPerPixel = 1;
    int32_t BitsPerSample = 1;
    int32_t RowsPerStrip = 0;
    std::vector<int64_t> StripOffsets;
    std::vector<int64_t> StripByteCounts;
    // -1 when the page is not tiled.
    int32_t TileWidth = -1;
    int32_t TileLength = -1;
    std::vector<int64_t> TileOffsets;
    std::vector<int64_t> TileByteCounts;
    // The abbreviated tables JPEG strips and tiles share (empty when the page has none).
    std::vector<uint8_t> JPEGTables;
    // Old-style JPEG: the JPEG process (1 baseline) and the interchange block (offset 0 when there is none).
    int32_t JPEGProc = 0;
    int64_t JPEGInterchangeFormat = 0;
    int64_t JPEGInterchangeLength = 0;
    int32_t Photometric = 0;
    int32_t PlanarConfig = 1;
    int32_t Compression = 1;
    int32_t Predictor = 1;
    int64_t T4Options = 0;
    int32_t FillOrder = 1;
    std::vector<TRGB> Palette;
    std::vector<int64_t> ExtraSamples;
    // YCbCrSubSampling: luma samples per chroma pair across and down (2 and 2 when the tag is missing).
    int32_t YCbCrSubH = 2;
    int32_t YCbCrSubV = 2;
    TTIFFLZWDecompFunc LZWDecompress = nullptr;
    TIOParamsVals* Params = nullptr;
    TCVMask* Alpha = nullptr;
    bool IgnoreAlpha = false;
};

// True for the subsampled YCbCr layout the strip stage converts: 8-bit chunky samples, two luma samples across
// to a chroma pair and one down, stored Y0 Y1 Cb Cr.
bool TIFFIsYCbCr21(const TTIFFVars& V);

// Bytes of one decoded row of Width pixels (sub-byte samples rounded up; a 2x1 YCbCr row holds two bytes a
// pixel, in groups of four).
int64_t TIFFRowLength(const TTIFFVars& V, int32_t Width);

// Fills the metadata of Params from the page's directory: the EXIF-named fields, the Exif and GPS directories
// (EXIF_HasEXIF when there is one), the maker note, and the IPTC, XMP, annotation and profile blocks.
void TIFFReadMetadata(const TTIFFEnv& Env, TIOParamsVals& P);

// Reads Offsets[i] .. (its byte count, or to the end of the stream when 0 or missing), cut to the stream, into
// Block. One block serves every strip of a page, so strips of one size are not cleared again each time.
// A block the stream holds none of (its offset at or past the end, or nothing to read there) sets the abort flag
// and gives false: its rows would stay blank with nothing to tell the caller the page is damaged. A block the
// stream cuts short gives what is there.
[[nodiscard]] bool ReadBlock(const TTIFFEnv& Env, const std::vector<int64_t>& Offsets,
                             const std::vector<int64_t>& Counts, size_t i, std::vector<uint8_t>& Block,
                             TProgressRec& Progress);

// Reads every strip of a chunky or planar page into Bitmap, which is allocated at the image size.
void TIFFReadStrips(const TTIFFEnv& Env, TTIFFVars& V, TCVBitmap& Bitmap, TProgressRec& Progress);

// Reads the tiles of a chunky page into Bitmap, allocated at the image size; edge tiles are cut to it.
// FirstTile below 0 reads every tile; otherwise only that tile, placed at the top left.
void TIFFReadTiles(const TTIFFEnv& Env, TTIFFVars& V, TCVBitmap& Bitmap, TProgressRec& Progress, int32_t FirstTile);

// Reads an old-style JPEG page (compression 6) into Bitmap: strip by strip behind the interchange block's
// tables when the page gives strip sizes, else the one JPEG stream the page points to, at its own size.
void TIFFReadOldJPEG(const TTIFFEnv& Env, TTIFFVars& V, TCVBitmap& Bitmap, TProgressRec& Progress);

} // namespace qm::tiff
