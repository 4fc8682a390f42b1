// The JPEG codec: the reader, the writer, the search for a JPEG start and the gathering of an embedded ICC
// profile, over streams (file type 3). The library glue they share is in codecs/jpeg/jpeg_library.h.
#pragma once

#include "core/base/defs.h"

#include <cstdint>

class TStream;
class TCVBitmap;
class TIOParamsVals;

// How ReadJPegStream reads: each field is off (MaxLines: all rows) unless a caller names it.
struct TJpegReadOptions
{
    bool Preview = false;           // the parameters only (Width and Height become the image size)
    bool RawYCbCr = false;          // the components unconverted
    bool LoadMetadata = false;      // IPTC, EXIF and XMP from the kept markers
    bool InvertCMYK = false;        // 255 minus each CMYK sample before it becomes RGB
    bool DropAppliedICC = false;    // when colour management used the embedded profile, forget its transform and
                                    // the APP2 markers
    bool ReadICC = false;           // gather the embedded profile first
    int32_t MaxLines = -1;          // rows to decode, -1 for all
    bool NativePixelFormat = false; // grey and CMYK files keep cv8g / cvCMYK instead of becoming cv24RGB
};

// Reads the JPEG that starts at, or within 150 bytes after, the stream's position (TablesStream, when given and
// not Stream, holds abbreviated tables read first), as Options say. Returns the rows decoded (0 for a preview or a
// failure). Failure (no JPEG start, damaged data, a picture the stream cannot back, fewer rows than MaxLines) sets
// the abort flag; the parameters and markers keep what was read and the bitmap what was decoded.
int32_t ReadJPegStream(TStream* Stream, TStream* TablesStream, TCVBitmap& Bitmap, TIOParamsVals& Params,
                       TProgressRec& Progress, const TJpegReadOptions& Options);

// Writes Bitmap (converted to cv24RGB first when it is not) at the stream's position with the JPEG_ options and
// the markers of JPEG_MarkerList. A zero-sized bitmap or a short write sets the abort flag; an error of the
// library sets it and raises ECVJpegException with the library's message.
void WriteJPegStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress);

// The position of the first FF D8 FF at the stream's position or one of the next 149; -1 when there is none.
// The position is restored; nothing is raised.
int64_t JpegTryStream(TStream* Stream);

// Reads the ICC profile carried by the APP2 markers before the frame header into Params' input profile; the
// stream position is restored. A stream without one leaves the profile as it was.
void CVGetJpegICC(TStream* Stream, TIOParamsVals& Params);
