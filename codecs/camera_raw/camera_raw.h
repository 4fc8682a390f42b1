// Camera RAW files (file type 20, read only): the unprocessed sensor files of digital cameras. The reader runs a
// fixed pipeline over one decoder state: identification of the camera and its container, the sensor-data loader,
// the colour stages and the output. Canon CRW files also carry a metadata heap with embedded JPEG pictures, read
// by the two CRW functions.
#pragma once

#include "core/base/defs.h"
#include "platform/base/exceptions.h"

#include <cstdint>
#include <vector>

class TStream;
class TCVBitmap;
class TIOParamsVals;

// What a stage raises when it cannot go on: ": Out of memory in <stage>()" and the decoders' own messages. It
// leaves the reader after its clean-up and is the caller's to catch.
QM_DECLARE_EXCEPTION(ECVCameraRawError, Exception);

// Reads the camera RAW file that starts at position 0 of Stream (the entry position under cvgUseRelativeStreams)
// into Bitmap: cv24RGB, or cv48RGB with IsNativePixelFormat. The EXIF fields, RAW_Camera, Width and Height (the
// identified size minus 2) and the resolution go to Params. Preview fills the parameters only. With
// RAW_GetExifThumbnail the embedded thumbnail is the result when the file has one. A file that is not
// recognised sets the abort flag and leaves Bitmap untouched; so does the file of a camera the reader does not
// support, which also raises ": camera not supported: <make> <model>". A file that ends inside its sensor data is
// developed from the rows it holds (the missing ones black) into Bitmap, then sets the abort flag and raises ": file
// cut short". The abort flag is never polled, and progress is reported at fixed points.
void CVReadCameraRAWStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress,
                           bool Preview);

// True when the file the reader would read (from position 0 of Stream, or from its position under
// cvgUseRelativeStreams) is a camera RAW file the reader can decode; the position is put back.
bool CVRAWTryStream(TStream* Stream);

// Fills EXIF fields, the maker-note tags and the EXIF thumbnail (the smallest embedded JPEG picture) of Params
// from the CRW heap whose header is at the stream's position; heap offsets are stream positions, so the file must
// start at 0. A stream without the header changes nothing. The position is left where the walk ended.
void CVCRWGetCIFFAsExif(TStream* Stream, TIOParamsVals& Params);

// Loads the largest JPEG picture embedded in the CRW heap at the stream's position into Bitmap; Bitmap is left as
// it was when the heap holds none or it does not decode. The position is left where the walk ended.
void CVCRWGetJpeg(TCVBitmap& Bitmap, TStream* Stream);

// The working picture after identification and the sensor-data loader, before any colour stage.
struct TCVRawSensor
{
    int32_t Width = 0;
    int32_t Height = 0;
    uint32_t FilterPattern = 0;
    int32_t Colors = 0;
    int32_t BlackLevel = 0;
    int32_t WhiteLevel = 0;
    std::vector<uint16_t> Samples; // Height x Width pixels of four channels, row by row
};

// Runs identification and the loader over the file at position 0 of Stream and hands back the working picture
// (half size with RAW_HalfSize on a filtered sensor). False, Sensor untouched, when the file is not recognised,
// its sizes cannot be real or the loader finds its data undecodable; the abort flag is then set. A loader's
// exception (out of memory, a decoder table overflow) leaves through this call, and so does ": file cut short"
// (the abort flag set first) for a file that ends inside its sensor data, once Sensor holds the rows it has.
bool CVReadCameraRAWSensor(TStream* Stream, TIOParamsVals& Params, TProgressRec& Progress, TCVRawSensor& Sensor);
