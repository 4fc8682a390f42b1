// The built-in codecs as the registry calls them: one reader, writer and content test per format, adapting each
// codec's own arguments to the registry's function types.
#pragma once

#include "io/format_registry.h"

namespace qm {

// Windows bitmaps: the reader reads to the end of the stream and honours BMP_HandleTransparency; a mask it
// returns becomes the picture's alpha channel.
void BMPRead(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress, bool Preview);
void BMPWrite(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress);

// GIF: a load composes the frames up to GIF_ImageIndex as the picture shows them; a parameters read reads the
// file's blocks only.
void GIFRead(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress, bool Preview);
void GIFWrite(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress);

// JPEG: a load keeps the markers, fills IPTC and XMP, gathers the ICC profile (and drops it once applied) and
// keeps grey and CMYK when IsNativePixelFormat is set; a save brings JPEG_MarkerList up to date (resolution,
// IPTC, EXIF, XMP) and writes it with the picture.
void JPEGRead(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress, bool Preview);
void JPEGWrite(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress);
// The content test detection runs: a JPEG start (FF D8 FF) within the first 150 bytes.
bool JPEGTry(TStream* Stream, TIOFileTypeCode FileType);

// PNG: an alpha channel is written as the file's alpha.
void PNGRead(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress, bool Preview);
void PNGWrite(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress);
// The content test detection runs: the PNG signature.
bool PNGTry(TStream* Stream, TIOFileTypeCode FileType);

} // namespace qm
