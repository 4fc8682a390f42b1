// The TIFF codec's page reader and writer as the EXIF code reaches them. An EXIF block is a small TIFF file whose
// thumbnail page is usually JPEG data, and the JPEG codec reads and writes EXIF blocks: were the EXIF code to call
// the TIFF codec directly, the JPEG, TIFF and EXIF folders would each include the next round a circle. The
// library's start-up fills the two slots (CVInstallTIFFPageCodec, codecs/tiff/tiff.h); the TIFF codec calls its
// own functions directly.
#pragma once

#include "core/base/defs.h"

#include <cstdint>
#include <memory>

class TCVBitmap;
class TCVMask;
class TIOParamsVals;
class TStream;

// TIFFReadStream's signature and meaning.
using TTIFFPageReadFunc = void (*)(TCVBitmap* Bitmap, TStream* Stream, int32_t& PageCount, TIOParamsVals* Params,
                                   TProgressRec& Progress, bool Preview, std::unique_ptr<TCVMask>& AlphaMask,
                                   bool RelativeOffsets, bool IgnoreAlpha, bool IsExifThumbnail);
// TIFFWriteStream's signature and meaning.
using TTIFFPageWriteFunc = int32_t (*)(TStream* Stream, bool InsertPage, TCVBitmap* Bitmap, TIOParamsVals& IOParams,
                                       TProgressRec& Progress);

struct TTIFFPageCodec
{
    TTIFFPageReadFunc Read = nullptr;
    TTIFFPageWriteFunc Write = nullptr;
};

// Empty until the start-up fills it; set while no work runs, as the other codec hooks are.
extern constinit TTIFFPageCodec CVTIFFPageCodec;
