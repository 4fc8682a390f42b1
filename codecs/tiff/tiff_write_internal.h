// What the TIFF writer's stages share: the settings of one page as normalised from the parameters, and the
// stages that write the image data and the EXIF directories into the entry list.
#pragma once

#include "codecs/params/io_params.h"
#include "codecs/tiff/tiff_entries.h"
#include "core/base/defs.h"
#include "core/base/io_globals.h"
#include "processing/convert/quantizer.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TCVBitmap;

namespace qm::tiff {

// TIFF compression codes.
enum : int32_t
{
    kCodeNone = 1,
    kCodeHuffman = 2,
    kCodeFax3 = 3,
    kCodeFax4 = 4,
    kCodeLZW = 5,
    kCodeOldJPEG = 6,
    kCodeJPEG = 7,
    kCodeDeflate = 8,
    kCodePackBits = 32773,
    kCodeZip = 32946
};

// Photometric interpretations as written.
enum : int32_t
{
    kPhotoWhiteIsZero = 0,
    kPhotoBlackIsZero = 1,
    kPhotoRGB = 2,
    kPhotoPalette = 3,
    kPhotoCMYK = 5,
    kPhotoYCbCr = 6,
    kPhotoCIELab = 8
};

// One page as it is written.
struct TTIFFPageSettings
{
    TCVBitmap* Bitmap = nullptr; // the working bitmap: the caller's, or a copy the writer owns
    int32_t Code = kCodeNone;
    int32_t Photometric = kPhotoRGB;
    int32_t Bits = 8;
    int32_t Samples = 3;
    bool Predictor = false;
    int32_t FillOrder = 1;
    bool TwoDimensional = false;
    int32_t JpegQuality = 80;
    TIOJPEGColorspace JpegColorSpace = ioJPEG_YCbCr;
    bool Alpha = false; // the bitmap's alpha channel goes out as a fourth sample
    std::array<TRGB, 256> Palette{};
    int32_t PaletteSize = 0;
    std::unique_ptr<TCVQuantizer> Quantizer;
    TTIFFLZWCompFunc LZW = nullptr;
    int32_t ZipLevel = 1;
    TIOParamsVals* Params = nullptr;
};

// Writes the image data of the page (strips, or the old-style JPEG block) and adds the entries that describe
// it. Stops at the abort flag.
void TIFFWriteImageData(TTIFFEntryList& List, TTIFFPageSettings& Page, TProgressRec& Progress);

// Adds the block Bytes gives for Tag (counted in values of Type), or, in a save of many pages, an entry pointing at
// the block written for a page before from the same Holder: a holder's block never changes, so its identity stands
// for its bytes (with Variant, what the block holds besides the holder's value).
void AddBlockOnce(TTIFFEntryList& List, uint16_t Tag, uint16_t Type, std::shared_ptr<const void> Holder,
                  const std::function<std::vector<uint8_t>()>& Bytes, const std::string& Variant = {});

// The EXIF set of the main directory, with the Exif, GPS and maker-note directories it points at.
void TIFFAddEXIF(TTIFFEntryList& List, TIOParamsVals& Params);

} // namespace qm::tiff
