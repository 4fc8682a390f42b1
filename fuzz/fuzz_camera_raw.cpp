// Fuzzes the camera RAW signature test, reader and sensor entry point, and the two CRW heap functions, with
// arbitrary files: none may crash, hang or read past the input; the signature test puts the stream back and the
// sensor entry point reads only what it recognises; a full-size picture read without failure is not empty, and a
// sensor picture holds four samples for each of its pixels.
//
// Input: byte 0 holds flags, the rest is the file. Bit 0: preview only; bit 1: half size; bit 2: the embedded
// thumbnail; bit 3: 48-bit output. The seeds are written by tools/make_camera_raw_samples.cpp.
#include <cstdint>

#include "codecs/camera_raw/camera_raw.h"
#include "codecs/tiff/tiff.h"
#include "fuzz/reader_harness.h"

namespace {

using qm::fuzz::Require;
using qm::fuzz::RequireInside;

void ReadPicture(qm::fuzz::TReaderRun& Run)
{
    const uint8_t flags = Run.Flags();
    Run.Preview = (flags & 1) != 0;
    Run.Params.RAW_HalfSize = (flags & 2) != 0;
    Run.Params.SetRAW_GetExifThumbnail((flags & 4) != 0);
    Run.Params.IsNativePixelFormat = (flags & 8) != 0;
    try {
        CVReadCameraRAWStream(&Run.Stream, Run.Picture, Run.Params, Run.Progress, Run.Preview);
    } catch (const ECVCameraRawError&) {
        return; // a stage out of memory: the caller's to catch
    }
    RequireInside(Run.Stream, Run.File.size());
    const bool developed =
        !Run.Progress.Aborting && !Run.Preview && !Run.Params.GetRAW_GetExifThumbnail() && !Run.Params.RAW_HalfSize;
    // A developed picture is never empty: the output stage raises rather than hand back nothing. Its size follows
    // the identified one less the interpolation's border, times the camera's row repetition, or the turn of a
    // 45-degree sensor, which the parameters do not show.
    if (developed)
        Require(Run.Picture.GetWidth() > 0 && Run.Picture.GetHeight() > 0);
}

// The sensor entry point reads only what the signature test recognises.
void ReadSensor(qm::fuzz::TReaderRun& Run, bool Recognised)
{
    TCVMemStream stream(Run.File.data(), static_cast<int32_t>(Run.File.size()));
    TIOParamsVals params(nullptr);
    params.RAW_HalfSize = (Run.Flags() & 2) != 0;
    qm::fuzz::TFlaggedProgress progress;
    TCVRawSensor sensor;
    bool read = false;
    try {
        read = CVReadCameraRAWSensor(&stream, params, progress, sensor);
    } catch (const ECVCameraRawError&) {
        return; // a loader's table overflow or a buffer the machine cannot give: the caller's to catch
    }
    // A recognised file still fails when its loader finds the data undecodable.
    Require((!read || Recognised) && read == !progress.Aborting);
    if (read)
        Require(sensor.Samples.size() == static_cast<size_t>(sensor.Width) * static_cast<size_t>(sensor.Height) * 4);
}

void ReadHeap(qm::fuzz::TReaderRun& Run)
{
    TCVMemStream stream(Run.File.data(), static_cast<int32_t>(Run.File.size()));
    TIOParamsVals params(nullptr);
    CVCRWGetCIFFAsExif(&stream, params);
    RequireInside(stream, Run.File.size());
    stream.SetPosition(0);
    TCVBitmap preview;
    CVCRWGetJpeg(preview, &stream);
    RequireInside(stream, Run.File.size());
}

} // namespace

// The EXIF blocks are read and written through the TIFF codec's slots, which the library's start-up fills.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CVInstallTIFFPageCodec();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!qm::fuzz::AcceptPictureInput(size, 1))
        return 0;
    qm::fuzz::TReaderRun run({data, size}, 1);
    const bool recognised = CVRAWTryStream(&run.Stream);
    Require(run.Stream.GetPosition() == 0);
    ReadSensor(run, recognised);
    ReadHeap(run);
    ReadPicture(run);
    return 0;
}
