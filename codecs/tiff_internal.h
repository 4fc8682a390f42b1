// What the TIFF reader's directory stage hands to its strip stage.
#pragma once

#include <cstdint>
#include <vector>

#include "codecs/tiff_tags.h"
#include "core/base/defs.h"
#include "core/base/io_globals.h"

class TCVBitmap;
class TCVMask;
class TIOParamsVals;

namespace qm::tiff {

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
    int32_t Photometric = 0;
    int32_t PlanarConfig = 1;
    int32_t Compression = 1;
    int32_t Predictor = 1;
    int64_t T4Options = 0;
    int32_t FillOrder = 1;
    std::vector<TRGB> Palette;
    std::vector<int64_t> ExtraSamples;
    TTIFFLZWDecompFunc LZWDecompress = nullptr;
    TIOParamsVals* Params = nullptr;
    TCVMask* Alpha = nullptr;
    bool IgnoreAlpha = false;
};

// Bytes of one decoded row of Width pixels (sub-byte samples rounded up).
int64_t TIFFRowLength(const TTIFFVars& V, int32_t Width);

// Fills the metadata of Params from the page's directory: the EXIF-named fields, the Exif and GPS directories
// (EXIF_HasEXIF when there is one), the maker note, and the IPTC, XMP, annotation and profile blocks.
void TIFFReadMetadata(const TTIFFEnv& Env, TIOParamsVals& P);

// Reads every strip of a chunky or planar page into Bitmap, which is allocated at the image size.
void TIFFReadStrips(const TTIFFEnv& Env, TTIFFVars& V, TCVBitmap& Bitmap, TProgressRec& Progress);

// Reads the tiles of a chunky page into Bitmap, allocated at the image size; edge tiles are cut to it.
// FirstTile below 0 reads every tile; otherwise only that tile, placed at the top left.
void TIFFReadTiles(const TTIFFEnv& Env, TTIFFVars& V, TCVBitmap& Bitmap, TProgressRec& Progress,
                   int32_t FirstTile);

} // namespace qm::tiff
