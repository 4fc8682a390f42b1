// JPEG work that needs no re-encoding: the marker list prepared before a JPEG save, the lossless transforms of
// files and streams, and the quality estimate. The IPTC and EXIF injections are TCorvaneIO methods
// (io/component/corvane_io.h) defined beside these.
#pragma once

#include "codecs/jpeg/jpeg_transform.h"
#include "platform/base/types.h"

#include <cstdint>
#include <string>

class TIOParamsVals;
class TStream;

namespace qm {

// Writes DpiX and DpiY into the resolution resource (Photoshop image resource 0x03ED) of the first APP13 marker
// of JPEG_MarkerList, when there is one that holds a whole 16-byte resolution record.
void UpdateAPP138BimResolution(TIOParamsVals& Params);

// Brings JPEG_MarkerList up to date just before a JPEG is written: the resolution resource, then the IPTC
// block (when the IPTC list was changed, or holds datasets and the list has no markers), the EXIF block (when
// EXIF_HasEXIF) and the XMP packet (when there is one), each replacing the marker that held it before.
void PrepareJpegSaveMarkers(TIOParamsVals& Params);

} // namespace qm

// Lossless transform of the JPEG at In's position into Out (see CVJpegLosslessTransform). With UpdateEXIF the
// result's EXIF block is then rewritten through an I/O component: the transformed picture is loaded at one
// eighth of its size, its orientation set to 1 and its EXIF thumbnail rebuilt, and the EXIF injected into Out.
// True when the transform succeeded.
bool JpegLosslessTransformStream(TStream* In, TStream* Out, TCVJpegTransform Transform, bool GrayScale,
                                 TCVJpegCopyMarkers CopyMarkers, const TRect& CutRect, bool UpdateEXIF);
// The same from one file into another (created). False, never an exception, when either file cannot be opened; a
// write the system refused (a full disk) raises EWriteError with its reason, the file as it was.
bool JpegLosslessTransform(const std::string& InFile, const std::string& OutFile, TCVJpegTransform Transform,
                           bool GrayScale, TCVJpegCopyMarkers CopyMarkers, const TRect& CutRect, bool UpdateEXIF);
// Every marker kept, no grey conversion, the EXIF block updated.
bool JpegLosslessTransform(const std::string& InFile, const std::string& OutFile, TCVJpegTransform Transform);
// Transforms a file in place: the result is built in memory and takes the file's place whole through the replacing
// write, so that a failure of any kind (false, or a refused write's EWriteError) leaves the file as it was.
bool JpegLosslessTransform2(const std::string& FileName, TCVJpegTransform Transform, bool GrayScale,
                            TCVJpegCopyMarkers CopyMarkers, const TRect& CutRect, bool UpdateEXIF);

// The mean of the qualities of the stream's quantisation tables (truncated), 0 when it has none.
int32_t CVCalcJpegStreamQuality(TStream* Stream);
// The same for a file; one that cannot be opened raises EFOpenError.
int32_t CVCalcJpegFileQuality(const std::string& FileName);
