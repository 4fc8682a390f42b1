// The component's rotation: the rotator chosen by format and quality, and rotation with the crop to what the
// turned content fills.
#include "core/base/pixel_routines.h"
#include "core/bitmap/bitmap.h"
#include "platform/base/strings.h"
#include "processing/component/corvane_proc.h"
#include "processing/geometry/interpolating_rotator.h"
#include "processing/geometry/mapping_rotators.h"
#include "processing/geometry/shear_rotator.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>

namespace {

// The values of g in 1 .. N for which trunc(g x Slope + Offset) may lie within 1 of Side: trunc moves a value by
// less than 1, so g x Slope + Offset lies strictly within 2 of Side; a pixel of slack each way covers rounding.
std::pair<int32_t, int32_t> WithinOneOf(double Slope, double Offset, int32_t Side, int32_t N)
{
    double from = (Side - 2 - Offset) / Slope;
    double to = (Side + 2 - Offset) / Slope;
    if (from > to)
        std::swap(from, to);
    const double first = std::max(1.0, std::floor(from) - 1);
    const double last = std::clamp(std::ceil(to) + 1, 0.0, static_cast<double>(N));
    return {static_cast<int32_t>(std::min(first, last + 1)), static_cast<int32_t>(last)};
}

// The first size i x g (i, then g, from 1 up to the diagonal) whose rectangle, turned back by Angle, reaches
// within one pixel of every side of the W0 x H0 frame; none when no size does. For each i only the few g that can
// meet the condition with the larger slope in g are tried, so that a strip's long diagonal costs a pass, not its
// square.
std::optional<TPoint> TurnedContentSize(int32_t w0, int32_t h0, double angle)
{
    const double phi = std::abs(angle) * std::numbers::pi / 180.0;
    const double c = std::cos(phi);
    const double s = std::sin(phi);
    const auto n = static_cast<int32_t>(std::sqrt(static_cast<double>(w0) * w0 + static_cast<double>(h0) * h0));
    const auto near = [](double v, int32_t side) { return std::abs(std::trunc(v) - side) <= 1; };
    for (int32_t i = 1; i <= n; ++i) {
        // g appears as g x s in the width's test and as g x c in the height's: one of them is at least 0.7.
        const auto [first, last] =
            std::abs(s) >= std::abs(c) ? WithinOneOf(s, i * c, w0, n) : WithinOneOf(c, i * s, h0, n);
        for (int32_t g = first; g <= last; ++g)
            if (near(i * c + g * s, w0) && near(g * c + i * s, h0))
                return TPoint{i, g};
    }
    return std::nullopt;
}

} // namespace

void TCorvaneProc::Rotate(double Angle, bool Antialias, TCVAntialiasMode AntialiasMode, TColor Background)
{
    AsOneCall([&] {
        if (!ParametersFit("Rotate", Angle) || !TurnsPicture(Angle) || !MakeConsistentBitmap({}))
            return;
        const uint64_t undoAppends = UndoAppends();
        SaveUndoIfAuto("Rotate " + FloatToStr(Angle));
        if (Background == -1)
            Background = GetReBackground();
        TCVBitmap& picture = *Target();
        const TCVPixelFormat format = picture.GetPixelFormat();
        // Each rotator turns the alpha channel with the picture, its uncovered corners transparent.
        bool turned = false;
        if (Antialias && (format == cv24RGB || format == cv1g)) {
            if (AntialiasMode != cvrFast && !qm::IsWholeQuarterTurn(Angle) && format == cv24RGB)
                turned = _CVQRotate(picture, Angle, Background, AntialiasMode, OnProgress, this);
            else
                turned = _RotateEx(picture, Angle, true, TColor2TRGB(Background), OnProgress, this);
        } else {
            turned = CVGRotate(picture, Angle, Background, OnProgress, this);
        }
        if (!turned) {
            // Without memory for the turned picture the rotators leave it as it was, and its entry would undo nothing.
            DropUndoSince(undoAppends);
            FAborting = true;
            return;
        }
        Update();
        DoFinishWork();
    });
}

void TCorvaneProc::RotateAndCrop(double Angle, bool Antialias, TCVAntialiasMode AntialiasMode)
{
    AsOneCall([&] {
        // Without a turn the content fills the whole frame already: there is nothing to cut.
        if (!ParametersFit("RotateAndCrop", Angle) || !TurnsPicture(Angle) || !MakeConsistentBitmap({}))
            return;
        const uint64_t undoAppends = UndoAppends();
        SaveUndoIfAuto("RotateAndCrop");
        // The turned picture moves in before the cut is made from it: should the cut find no memory, the frame
        // gives the picture back whole, from the undo entry or else from a copy kept for it.
        if (!KeepPictureForFailure()) {
            FAborting = true;
            return;
        }
        const int32_t w0 = Target()->GetWidth();
        const int32_t h0 = Target()->GetHeight();
        Rotate(Angle, Antialias, AntialiasMode, -1);
        if (FAborting) {
            DropUndoSince(undoAppends);
            return;
        }
        if (const std::optional<TPoint> size = TurnedContentSize(w0, h0, Angle))
            ImageResize(size->X, size->Y, cvhCenter, cvvCenter, 255);
    });
}
