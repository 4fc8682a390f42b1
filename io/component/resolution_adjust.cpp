// Resolution adjustment: the I/O component's in-place AdjustDPI and the free-standing CVAdjustDPI.
#include "io/component/resolution_adjust.h"

#include <cmath>
#include <limits>

#include "codecs/common/codec_guard.h"
#include "io/component/corvane_io.h"
#include "processing/resample/resample.h"
#include "processing/resample/stretch.h"

namespace qm {

namespace {

// A side scaled from another resolution, truncated; empty when it is not a usable picture side.
std::optional<int32_t> ScaledSide(int32_t side, int32_t fromDpi, int32_t toDpi)
{
    const double scaled = std::trunc(static_cast<double>(side) / fromDpi * toDpi);
    if (!(scaled >= 1.0) || scaled > static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return static_cast<int32_t>(scaled);
}

// Counted at the largest pixel (48 bits), whatever the picture's format: the new size comes from a file's sizes and
// resolutions, and must not ask for more than a reader could.
bool FitsPictureLimit(int32_t width, int32_t height)
{
    const int64_t bytes = CodecPictureBytes({.Width = width, .Height = height, .BitsPerPixel = 48});
    return bytes >= 0 && bytes <= GetPictureLimit();
}

// Source's pixels at the plan's size: resampled into cv24RGB (Source converted to cv24RGB first) or stretched in
// Source's format. Null when memory cannot be had.
std::unique_ptr<TCVBitmap> ScaledPixels(TCVBitmap& source, const TSquarePixelsPlan& plan, bool filtered)
{
    const TCVPixelFormat format = filtered ? cv24RGB : source.GetPixelFormat();
    auto scaled = std::make_unique<TCVBitmap>(plan.Width, plan.Height, format);
    if (scaled->IsEmpty())
        return nullptr;
    if (!filtered) {
        _CVBmpStretchEx(source, *scaled);
        return scaled;
    }
    if (source.GetPixelFormat() != cv24RGB && !source.ConvertToPixelFormat(cv24RGB))
        return nullptr;
    _ResampleEx(source, *scaled, rfFastLinear);
    return scaled;
}

// Source's alpha channel stretched to the plan's size; null when memory cannot be had.
std::unique_ptr<TCVBitmap> ScaledAlpha(TCVBitmap& source, const TSquarePixelsPlan& plan)
{
    TCVBitmap& alpha = *source.GetAlphaChannel();
    auto scaled = std::make_unique<TCVBitmap>(plan.Width, plan.Height, source.GetLocation());
    if (scaled->IsEmpty())
        return nullptr;
    _CVBmpStretchEx(alpha, *scaled);
    scaled->SetFull(alpha.GetFull());
    return scaled;
}

// The new pixels with the new alpha channel, both made before anything of the picture changes.
struct TScaledPicture
{
    std::unique_ptr<TCVBitmap> Pixels;
    std::unique_ptr<TCVBitmap> Alpha;
};

std::optional<TScaledPicture> ScalePicture(TCVBitmap& bitmap, const TSquarePixelsPlan& plan, bool filtered)
{
    TScaledPicture result;
    if (bitmap.GetHasAlphaChannel()) {
        result.Alpha = ScaledAlpha(bitmap, plan);
        if (!result.Alpha)
            return std::nullopt;
    }
    result.Pixels = ScaledPixels(bitmap, plan, filtered);
    if (!result.Pixels)
        return std::nullopt;
    return result;
}

} // namespace

std::optional<TSquarePixelsPlan> PlanSquarePixels(int32_t Width, int32_t Height, int32_t DpiX, int32_t DpiY)
{
    if (DpiX == DpiY || DpiX < 1 || DpiY < 1)
        return std::nullopt;
    std::optional<TSquarePixelsPlan> plan;
    if (Height < Width) {
        if (const std::optional<int32_t> height = ScaledSide(Height, DpiY, DpiX))
            plan = TSquarePixelsPlan{Width, *height, DpiX, true};
    } else if (const std::optional<int32_t> width = ScaledSide(Width, DpiX, DpiY)) {
        plan = TSquarePixelsPlan{*width, Height, DpiY, false};
    }
    // The side kept is the longer side, so it is positive whenever the scaled side came out at 1 or more.
    if (plan && !FitsPictureLimit(plan->Width, plan->Height))
        return std::nullopt;
    return plan;
}

} // namespace qm

void TCorvaneIO::AdjustDPI()
{
    if (!MakeConsistentBitmap({}))
        return;
    TCVBitmap& bitmap = *FPictures.Picture();
    TIOParamsVals& params = *FParams;
    if (bitmap.GetWidth() < 1 || bitmap.GetHeight() < 1)
        return;
    const std::optional<qm::TSquarePixelsPlan> plan =
        qm::PlanSquarePixels(params.Width, params.Height, params.GetDpiX(), params.GetDpiY());
    if (!plan)
        return;
    std::optional<qm::TScaledPicture> scaled = qm::ScalePicture(bitmap, *plan, FFilteredAdjustDPI);
    if (!scaled)
        return;
    // The resolutions are written as they are, the view taking them from the caller.
    if (plan->ScalesHeight)
        params.StoreDpi(params.GetDpiX(), plan->Dpi);
    else
        params.StoreDpi(plan->Dpi, params.GetDpiY());
    params.Width = plan->Width;
    params.Height = plan->Height;
    bitmap.Assign(scaled->Pixels.get());
    if (scaled->Alpha)
        bitmap.SetAlphaChannel(std::move(scaled->Alpha));
}

std::unique_ptr<TCVBitmap> CVAdjustDPI(TCVBitmap& Bitmap, TIOParamsVals& IOParams, bool Filtered)
{
    if (Bitmap.IsEmpty())
        return nullptr;
    const std::optional<qm::TSquarePixelsPlan> plan =
        qm::PlanSquarePixels(IOParams.Width, IOParams.Height, IOParams.GetDpiX(), IOParams.GetDpiY());
    if (!plan)
        return nullptr;
    std::optional<qm::TScaledPicture> scaled = qm::ScalePicture(Bitmap, *plan, Filtered);
    if (!scaled)
        return nullptr;
    if (plan->ScalesHeight)
        IOParams.SetDpiY(plan->Dpi);
    else
        IOParams.SetDpiX(plan->Dpi);
    IOParams.Width = plan->Width;
    IOParams.Height = plan->Height;
    if (scaled->Alpha)
        scaled->Pixels->SetAlphaChannel(std::move(scaled->Alpha));
    return std::move(scaled->Pixels);
}
