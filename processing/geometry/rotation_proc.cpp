// The component's rotation: the rotator chosen by format and quality, and rotation with the crop to what the
// turned content fills.
#include "core/base/pixel_routines.h"
#include "core/bitmap/bitmap.h"
#include "platform/base/strings.h"
#include "processing/component/corvane_proc.h"
#include "processing/geometry/interpolating_rotator.h"
#include "processing/geometry/mapping_rotators.h"
#include "processing/geometry/shear_rotator.h"

#include <cmath>
#include <numbers>
#include <optional>

namespace {

// The first size i x g (i, then g, from 1 up to the diagonal) whose rectangle, turned back by Angle, reaches
// within one pixel of every side of the W0 x H0 frame; none when no size does.
std::optional<TPoint> TurnedContentSize(int32_t w0, int32_t h0, double angle)
{
    const double phi = std::abs(angle) * std::numbers::pi / 180.0;
    const double c = std::cos(phi);
    const double s = std::sin(phi);
    const auto n = static_cast<int32_t>(std::sqrt(static_cast<double>(w0) * w0 + static_cast<double>(h0) * h0));
    const auto near = [](double v, int32_t side) { return std::abs(std::trunc(v) - side) <= 1; };
    for (int32_t i = 1; i <= n; ++i)
        for (int32_t g = 1; g <= n; ++g)
            if (near(i * c + g * s, w0) && near(g * c + i * s, h0))
                return TPoint{i, g};
    return std::nullopt;
}

} // namespace

void TCorvaneProc::Rotate(double Angle, bool Antialias, TCVAntialiasMode AntialiasMode, TColor Background)
{
    if (!TurnsPicture(Angle) || !MakeConsistentBitmap({}))
        return;
    SaveUndoIfAuto("Rotate " + FloatToStr(Angle));
    if (Background == -1)
        Background = GetReBackground();
    TCVBitmap& picture = *Target();
    const TCVPixelFormat format = picture.GetPixelFormat();
    // Each rotator turns the alpha channel with the picture, its uncovered corners transparent.
    if (Antialias && (format == cv24RGB || format == cv1g)) {
        if (AntialiasMode != cvrFast && !qm::IsWholeQuarterTurn(Angle) && format == cv24RGB)
            _CVQRotate(picture, Angle, Background, AntialiasMode, OnProgress, this);
        else
            _RotateEx(picture, Angle, true, TColor2TRGB(Background), OnProgress, this);
    } else {
        CVGRotate(picture, Angle, Background, OnProgress, this);
    }
    Update();
    DoFinishWork();
}

void TCorvaneProc::RotateAndCrop(double Angle, bool Antialias, TCVAntialiasMode AntialiasMode)
{
    // Without a turn the content fills the whole frame already: there is nothing to cut.
    if (!TurnsPicture(Angle) || !MakeConsistentBitmap({}))
        return;
    SaveUndoIfAuto("RotateAndCrop");
    const int32_t w0 = Target()->GetWidth();
    const int32_t h0 = Target()->GetHeight();
    Rotate(Angle, Antialias, AntialiasMode, -1);
    if (const std::optional<TPoint> size = TurnedContentSize(w0, h0, Angle))
        ImageResize(size->X, size->Y, cvhCenter, cvvCenter, 255);
}
