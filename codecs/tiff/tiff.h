// The TIFF reader: the page count, the two signature tests and the read of one page into a bitmap.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/defs.h"

class TStream;
class TCVBitmap;
class TCVMask;
class TIOParamsVals;

// Reads page TIFF_ImageIndex of Params. PageCount receives the number of directories in the main chain. A page
// beyond the chain leaves Bitmap and Params as they were, without the abort flag. RelativeOffsets: file offsets
// count from the stream position at entry, else from 0. A page with an alpha sample fills AlphaMask (made when
// null) unless IgnoreAlpha is set. Preview fills Params only. Failures set the abort flag of Progress.
void TIFFReadStream(TCVBitmap* Bitmap, TStream* Stream, int32_t& PageCount, TIOParamsVals* Params,
                    TProgressRec& Progress, bool Preview, std::unique_ptr<TCVMask>& AlphaMask, bool RelativeOffsets,
                    bool IgnoreAlpha, bool IsExifThumbnail);

// The number of pages from the stream's position.
int32_t _EnumTIFFImStream(TStream* Stream);

// Signature tests; each restores the stream position.
bool IsTIFFStream(TStream* Stream);
bool IsDNGStream(TStream* Stream);

// Puts TIFFReadStream and TIFFWriteStream into the slots through which the EXIF code reads and writes its blocks
// (codecs/common/tiff_page_codec.h). The library's start-up calls it.
void CVInstallTIFFPageCodec();
