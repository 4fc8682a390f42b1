// The processing component's drawing effects: merge, fill, marks, the pen marker and the shadows.
#include "core/base/numeric.h"
#include "core/base/pixel_routines.h"
#include "platform/base/strings.h"
#include "processing/component/corvane_proc.h"
#include "processing/effects/drawing_effects.h"

// Puts the drawing routines behind the component's methods, along three paths. Merge, fill and
// marks go through RunInFrame and stay within the area's rectangle. The shadows go through
// RunOnWholePicture, which saves undo, runs the routine and updates around it. The pen marker
// draws straight into the picture and refreshes only the part of the view it touched.
bool TCorvaneProc::MergeCVBitmap(TCVBitmap* Bitmap, int32_t Percent)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        if (Bitmap == nullptr)
            return false;
        return RunInFrame(kMergeFormats, "Merge " + IntToStr(Percent), [Bitmap, Percent](TCVFrameArea& Area) {
            _Merge(Area.Bitmap, *Bitmap, Percent, Area.X1, Area.Y1, Area.X2, Area.Y2, Area.Progress.OnProgress,
                   Area.Progress.Sender);
        });
    });
}

bool TCorvaneProc::Merge(TBitmap* Bitmap, int32_t Percent)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        if (Bitmap == nullptr)
            return false;
        TCVBitmap wrapper;
        // The wrapper is a local object, which is enough because MergeCVBitmap has finished with
        // it when it returns. That call enters AsOneCall a second time, inside this one.
        wrapper.EncapsulateTBitmap(Bitmap, false);
        return MergeCVBitmap(&wrapper, Percent);
    });
}

bool TCorvaneProc::Fill(TRGB Color)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        return RunInFrame(kFillFormats, "Fill", [Color](TCVFrameArea& Area) {
            _Fill(Area.Bitmap, Area.X1, Area.Y1, Area.X2, Area.Y2, Color, Area.Progress.OnProgress,
                  Area.Progress.Sender);
        });
    });
}

bool TCorvaneProc::Fill(TColor Color)
{
    // TColor2TRGB yields a TRGB, so this picks the other overload and does not call itself.
    return AsOneCall<bool>(false, [&]() -> bool { return Fill(TColor2TRGB(Color)); });
}

bool TCorvaneProc::PaintMark(int32_t Step, TRGB Color)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        return RunInFrame(kPaintMarkFormats, "PaintMark", [Step, Color](TCVFrameArea& Area) {
            _PaintMark(Area.Bitmap, Area.X1, Area.Y1, Area.X2, Area.Y2, Step, Color, Area.Progress.OnProgress,
                       Area.Progress.Sender);
        });
    });
}

void TCorvaneProc::PaintPenMarker(int32_t x, int32_t y, int32_t Size, TColor Color, TColor ReplaceColor,
                                  int32_t Tolerance)
{
    AsOneCall([&] {
        if (!ParametersFit("PaintPenMarker", x, y, Size, Tolerance))
            return;
        // The conversion comes before the picture is fetched and measured. This method saves no
        // undo step itself, unlike RunOnWholePicture.
        if (!MakeConsistentBitmap(kPenMarkerFormats))
            return;
        TCVBitmap& picture = *GetCVBitmap();
        // A centre outside the picture has to be refused here, since PlotPenMarker would move it
        // onto the border and paint there.
        if (x < 0 || y < 0 || x >= picture.GetWidth() || y >= picture.GetHeight())
            return;
        qm::PlotPenMarker(picture, x, y, Size, TColor2TRGB(Color), TColor2TRGB(ReplaceColor), Tolerance);
        TCVPictureViewServices* const view = PictureView();
        if (view == nullptr)
            return;
        const int32_t sx = view->XBmp2Scr(x);
        const int32_t sy = view->YBmp2Scr(y);
        // The pen's radius plus one spare pixel, scaled by the zoom in percent: Size 9 at zoom 200
        // gives (4 + 1) * 200 / 100 = 10 screen pixels to each side of the centre.
        const int32_t e = qm::RoundToInt32((Size / 2 + 1) * view->GetZoom() / 100);
        view->UpdateRect(TRect{sx - e, sy - e, sx + e + 1, sy + e + 1});
    });
}

bool TCorvaneProc::RunOnWholePicture(const std::string& Caption, const std::function<void(TCVBitmap&)>& Routine)
{
    return AsOneCall(false, [&] {
        if (!MakeConsistentBitmap(kShadowFormats))
            return false;
        // Undo must be saved before Routine runs, because Routine changes the picture in place. If
        // Routine throws, Update and DoFinishWork are skipped and the exception leaves this
        // lambda. Otherwise the result is true, even when the routine found nothing to change.
        if (GetAutoUndo())
            SaveUndoCaptioned(Caption, cvuImage);
        Routine(*GetCVBitmap());
        Update();
        DoFinishWork();
        return true;
    });
}

bool TCorvaneProc::AddSoftShadow(double Radius, int32_t OffsetX, int32_t OffsetY, bool AdaptSize, TColor Color,
                                 int32_t Intensity)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        if (!ParametersFit("AddSoftShadow", Radius, OffsetX, OffsetY, Intensity))
            return false;
        // The shadow takes the whole picture and no rectangle, as AdaptSize may change the
        // picture's size. Capturing by reference is enough, since the routine is called before
        // RunOnWholePicture returns.
        return RunOnWholePicture("AddSoftShadow", [&](TCVBitmap& Picture) {
            _CVAddSoftShadow(Picture, Radius, OffsetX, OffsetY, Intensity, AdaptSize, TColor2TRGB(Color), OnProgress,
                             this);
        });
    });
}

bool TCorvaneProc::AddInnerShadow(double Radius, int32_t OffsetX, int32_t OffsetY, TColor Color)
{
    return AsOneCall<bool>(false, [&]() -> bool {
        if (!ParametersFit("AddInnerShadow", Radius, OffsetX, OffsetY))
            return false;
        return RunOnWholePicture("AddInnerShadow", [&](TCVBitmap& Picture) {
            // No frame area exists on this path, so the component's own OnProgress is passed, with
            // the component as sender.
            _CVAddInnerShadow(Picture, Radius, OffsetX, OffsetY, TColor2TRGB(Color), OnProgress, this);
        });
    });
}
