// The camera RAW reader: the fixed pipeline of stages over one decoder state, its progress reports and its
// parameters, the signature test and the sensor entry point.
#include "codecs/camera_raw/camera_raw.h"
#include "codecs/camera_raw/camera_raw_colour.h"
#include "codecs/camera_raw/camera_raw_huffman.h"
#include "codecs/camera_raw/camera_raw_internal.h"

#include "codecs/exif/exif_reader.h"
#include "codecs/params/io_params.h"
#include "core/base/buffered_streams.h"
#include "core/base/io_globals.h"
#include "core/base/progress.h"
#include "core/base/view_globals.h"
#include "core/bitmap/bitmap.h"
#include "platform/base/strings.h"
#include "processing/tone/colour_balance.h"

#include <array>
#include <cmath>
#include <memory>
#include <new>
#include <span>

namespace qm::camera_raw_reader {

using namespace qm::camera_raw;

namespace {

constexpr int32_t kReadBuffer = 8192;

// The fixed reports of the later stages go straight to the progress method.
void Report(const TCVRawState& State, int32_t Percent)
{
    if (State.Progress.OnProgress)
        State.Progress.OnProgress(State.Progress.Sender, Percent);
}

void CopyOptions(TCVRawState& State, const TIOParamsVals& Params, const TProgressRec& Progress)
{
    State.Gamma = static_cast<float>(Params.RAW_Gamma);
    State.Bright = static_cast<float>(Params.RAW_Bright);
    State.RedScale = static_cast<float>(Params.RAW_RedScale);
    State.BlueScale = static_cast<float>(Params.RAW_BlueScale);
    State.FourColorRGB = Params.RAW_FourColorRGB;
    State.QuickInterpolate = Params.RAW_QuickInterpolate;
    State.UseAutoWB = Params.RAW_UseAutoWB;
    State.UseCameraWB = Params.RAW_UseCameraWB;
    State.Diagonal = 0;
    State.Progress = Progress;
}

bool HasThumbnail(TIOParamsVals& Params)
{
    return Params.EXIF_Bitmap != nullptr && !Params.EXIF_Bitmap->IsEmpty();
}

// Identification over the buffered stream from position 0; the abort flag is set when it fails. A camera whose
// row is left out raises besides, so that the failure says why: the file is not damaged, the camera is not
// supported.
bool Identify(TCVRawState& State, TProgressRec& Progress)
{
    State.Stream->SetPosition(0);
    if (recognise_camera(State) == 0)
        return true;
    qm::SetAborted(Progress);
    if (State.CameraNotSupported)
        throw ECVCameraRawError(": camera not supported: " +
                                TrimRight(std::string(TextOf(State.Make)) + " " + std::string(TextOf(State.Model))));
    return false;
}

// The working picture, zero-filled: Height x Width, halved (odd sizes going up) for half-size output of a
// filtered sensor.
void AllocateWorkingPicture(TCVRawState& State, bool HalfSize)
{
    State.Shrink = HalfSize && State.FilterPattern != 0 ? 1 : 0;
    State.WorkHeight = (State.Height + State.Shrink) >> State.Shrink;
    State.WorkWidth = (State.Width + State.Shrink) >> State.Shrink;
    try {
        State.Image.assign(static_cast<size_t>(State.WorkHeight) * static_cast<size_t>(State.WorkWidth) * 4, 0);
    } catch (const std::bad_alloc&) {
        throw ECVCameraRawError(": Out of memory in CVReadCameraRAWStream()");
    }
}

// EXIF data: from the TIFF structure when the file has one, else from a CRW heap. True when the resolution
// came from it.
bool ReadMetadata(TStream* Stream, TIOParamsVals& Params)
{
    const int64_t tiff = CVSearchEXIFInfo(Stream);
    if (tiff < 0) {
        Stream->SetPosition(0);
        CVCRWGetCIFFAsExif(Stream, Params);
        return false;
    }
    Stream->SetPosition(tiff);
    if (!CVLoadEXIFFromTIFF(Stream, Params))
        return false;
    const double f = Params.EXIF_ResolutionUnit == 3 ? 2.54 : 1.0;
    Params.StoreDpi(static_cast<int32_t>(std::trunc(Params.GetEXIF_XResolution() * f)),
                    static_cast<int32_t>(std::trunc(Params.GetEXIF_YResolution() * f)));
    return true;
}

void WriteIdentifiedParams(const TCVRawState& State, TIOParamsVals& Params, bool DpiFromExif)
{
    Params.RAW_Camera = std::string(TextOf(State.Make)) + " " + std::string(TextOf(State.Model)) + " " +
                        std::string(TextOf(State.Model2));
    Params.Width = State.Width - 2;
    Params.Height = State.Height - 2;
    Params.OriginalWidth = Params.Width;
    Params.OriginalHeight = Params.Height;
    Params.ColorMap.clear();
    if (!DpiFromExif)
        Params.StoreDpi(gDefaultDPIX, gDefaultDPIY);
}

// Runs the identified loader. True when there are samples to hand on: all of them, or, for a file that ends
// inside its sensor data, those of the rows it holds (the rest stay 0), which ReportCutShort then reports.
bool LoadSensor(TCVRawState& State)
{
    State.LoadRaw(State);
    return !State.LoadAbandoned || State.CutShort;
}

// A file that ends inside its sensor data has had its abort flag set by the loader; the load also raises, once
// what the file holds has been handed on, so that the failure says why.
void ReportCutShort(const TCVRawState& State)
{
    if (State.CutShort)
        throw ECVCameraRawError(": file cut short");
}

void DevelopPicture(TCVRawState& State, TCVBitmap& Bitmap, TIOParamsVals& Params, TOutputCurve Curve)
{
    AllocateWorkingPicture(State, Params.RAW_HalfSize);
    if (!LoadSensor(State))
        return;
    State.Height = State.WorkHeight;
    State.Width = State.WorkWidth;
    State.QuickInterpolate = 1; // the gradient pass is never used
    if (State.IsFoveon)
        foveon_interpolate(State);
    else
        apply_white_balance(State);
    Report(State, 70);
    if (State.Shrink)
        State.FilterPattern = 0;
    State.Trim = 0;
    if (State.FilterPattern != 0) {
        State.Trim = 1;
        bilinear_interpolate(State);
    }
    to_rgb_with_matrix(State);
    Report(State, 85);
    // A sensor of one or two pixels across leaves nothing once the interpolated border is trimmed.
    if (State.Width <= 2 * State.Trim || State.Height <= 2 * State.Trim) {
        abandon_load(State);
        return;
    }
    const bool wide = Params.IsNativePixelFormat;
    Params.BitsPerSample = wide ? 16 : 8;
    Params.SamplesPerPixel = 3;
    if (wide)
        write_ppm16(State, Bitmap, Curve);
    else
        write_ppm(State, Bitmap, Curve);
    Report(State, 90);
    if (State.Diagonal)
        unrotate_diagonal(Bitmap);
    if (Params.RAW_AutoAdjustColors && HasThumbnail(Params))
        CVAdjustColors(*Params.EXIF_Bitmap, Bitmap);
}

// With RAW_GetExifThumbnail the embedded thumbnail is the picture when the file has one. True when it was.
bool ReadThumbnailInstead(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress)
{
    if (Params.EXIF_Bitmap)
        Params.EXIF_Bitmap->FreeImage(true);
    const int64_t entry = Stream->GetPosition();
    Params.SetRAW_GetExifThumbnail(false);
    try {
        CVReadCameraRAWStream(Stream, Bitmap, Params, Progress, true);
    } catch (...) {
        Params.SetRAW_GetExifThumbnail(true);
        throw;
    }
    Params.SetRAW_GetExifThumbnail(true);
    if (HasThumbnail(Params)) {
        Bitmap.Assign(Params.EXIF_Bitmap.get());
        return true;
    }
    Stream->SetPosition(cvgUseRelativeStreams ? entry : 0);
    return false;
}

} // namespace
} // namespace qm::camera_raw_reader

void CVReadCameraRAWStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress,
                           bool Preview)
{
    if (Params.GetRAW_GetExifThumbnail() &&
        qm::camera_raw_reader::ReadThumbnailInstead(Stream, Bitmap, Params, Progress))
        return;
    TCVBufferedReadStream buffered(Stream, qm::camera_raw_reader::kReadBuffer, cvgUseRelativeStreams);
    const bool dpiFromExif = qm::camera_raw_reader::ReadMetadata(&buffered, Params);

    const auto state = qm::camera_raw::MakeRawState();
    state->Stream = &buffered;
    qm::camera_raw_reader::CopyOptions(*state, Params, Progress);
    if (Params.RAW_AutoAdjustColors && qm::camera_raw_reader::HasThumbnail(Params))
        state->Bright = 0.5f;
    if (!qm::camera_raw_reader::Identify(*state, Progress))
        return;
    qm::camera_raw_reader::WriteIdentifiedParams(*state, Params, dpiFromExif);
    std::unique_ptr<std::array<double, qm::camera_raw::kCurveEntries>> curve;
    try {
        curve = std::make_unique<std::array<double, qm::camera_raw::kCurveEntries>>();
    } catch (const std::bad_alloc&) {
        throw ECVCameraRawError(": Out of memory in CVReadCameraRAWStream()");
    }
    if (!Preview) {
        qm::camera_raw_reader::DevelopPicture(*state, Bitmap, Params, *curve);
        qm::camera_raw_reader::ReportCutShort(*state);
    }
    qm::camera_raw_reader::Report(*state, 100);
}

bool CVRAWTryStream(TStream* Stream)
{
    const int64_t position = Stream->GetPosition();
    bool recognised = false;
    {
        // The file starts where the reader takes it to start, and is read through the same buffer.
        TCVBufferedReadStream buffered(Stream, qm::camera_raw_reader::kReadBuffer, cvgUseRelativeStreams);
        const auto state = qm::camera_raw::MakeRawState();
        state->Stream = &buffered;
        recognised = qm::camera_raw::recognise_camera(*state) == 0;
    }
    Stream->SetPosition(position);
    return recognised;
}

bool CVReadCameraRAWSensor(TStream* Stream, TIOParamsVals& Params, TProgressRec& Progress, TCVRawSensor& Sensor)
{
    TCVBufferedReadStream buffered(Stream, qm::camera_raw_reader::kReadBuffer, cvgUseRelativeStreams);
    const auto state = qm::camera_raw::MakeRawState();
    state->Stream = &buffered;
    qm::camera_raw_reader::CopyOptions(*state, Params, Progress);
    if (!qm::camera_raw_reader::Identify(*state, Progress))
        return false;
    qm::camera_raw_reader::AllocateWorkingPicture(*state, Params.RAW_HalfSize);
    if (!qm::camera_raw_reader::LoadSensor(*state))
        return false;
    Sensor.Width = state->WorkWidth;
    Sensor.Height = state->WorkHeight;
    Sensor.FilterPattern = state->FilterPattern;
    Sensor.Colors = state->Colors;
    Sensor.BlackLevel = state->BlackLevel;
    Sensor.WhiteLevel = state->WhiteLevel;
    Sensor.Samples = std::move(state->Image);
    qm::camera_raw_reader::ReportCutShort(*state);
    return true;
}
