// DICOM medical pictures (file type 28, "DCM;DIC;DICOM"; read only): the signature test, the reader and the frame
// count. Every data element read is kept in the parameters' DICOM tag list.
#pragma once

#include "core/base/defs.h"

#include <cstdint>
#include <string>

class TStream;
class TCVBitmap;
class TIOParamsVals;

// True when "DICM" follows a 128-byte preamble at the stream's position; the position is put back. A bare data
// set without the preamble is not recognised here, although the reader reads it.
bool CVDICOMTryStream(TStream* Stream);

// Reads the data set at the stream's position into Params' tag list (appended to, not cleared) and one frame,
// the one ImageIndex names (limited to the last), into Bitmap; a nil Bitmap or Preview reads the parameters
// only and stops at the pixel data. Native samples (explicit or implicit VR, either byte order), run-length and
// baseline JPEG frames decode; grey frames are then rescaled, windowed and stretched to their full range, and
// MONOCHROME1 inverted. Fails through the abort flag on truncated or inconsistent data; combinations of samples
// and bits it does not decode leave the bitmap without pixels and no failure.
void CVDICOMRead(TStream* Stream, TIOParamsVals* Params, TCVBitmap* Bitmap, TProgressRec& Progress, bool Preview);

// The frames in the file at the stream's position (0 when it cannot be read); the position is put back.
int32_t CVDICOMImageCount(TStream* Stream);
int32_t CVDICOMImageCount(const std::string& FileName);
