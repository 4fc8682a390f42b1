// TCorvaneView's layer drags: moving the layer under the mouse, resizing the current layer by its grips, rotating it
// by dragging around it and moving its rotation centre, with the cursors and hints that go with them.
#include "view/picture/corvane_view.h"

#include "core/base/numeric.h"
#include "core/base/text_utils.h"
#include "processing/component/corvane_proc.h"

#include <algorithm>
#include <array>
#include <string>

using qm::TruncToInt32;

namespace {

constexpr TCursor kMoveLayerCursor = 1790;

// The rotation cursors around a layer, by the quarter the pointer lies in seen from the rotation centre.
constexpr TCursor kRotateBelowLeft = 1811;
constexpr TCursor kRotateAboveRight = 1812;
constexpr TCursor kRotateBelowRight = 1813;
constexpr TCursor kRotateAboveLeft = 1814;

std::string PositionHint(int32_t X, int32_t Y)
{
    return "X=" + std::to_string(X) + " Y=" + std::to_string(Y);
}

} // namespace

TPoint TCorvaneView::LayerRotationCentre()
{
    std::array<TRect, 9> rects;
    CalcLayerGripCoords(GetLayersCurrent(), rects);
    // Entry 8, the last of the nine grip rectangles, belongs to the rotation centre; the first
    // eight are not used here. The sums are formed in 64 bits so that large coordinates cannot
    // overflow.
    const TRect& r = rects[8];
    return {static_cast<int32_t>((int64_t{r.Left} + r.Right) / 2),
            static_cast<int32_t>((int64_t{r.Top} + r.Bottom) / 2)};
}

// Saves one undo step per drag. PressLayers clears the flag and the first effective move sets it,
// so a click without a move saves nothing.
void TCorvaneView::TakeLayerUndo(TCVUndoSource Source)
{
    if (!LayersAutoUndo || FMouse.UndoSaved)
        return;
    GetCorvaneProc()->SaveUndo(Source);
    FMouse.UndoSaved = true;
}

void TCorvaneView::PressLayers(int32_t X, int32_t Y)
{
    FMouse.UndoSaved = false;
    // Grip 0 means none. A grip found in resize mode goes before rotating and moving.
    FMouse.LayerGrip = FMouseInteract.Contains(miResizeLayers) ? FindLayerGrip(X, Y) : 0;
    TCVLayer& current = *GetCurrentLayer();
    if (FMouse.LayerGrip != 0) {
        // Rotations are fixed before the box and corners are recorded, so the recorded values are
        // those the resize starts from.
        LayersFixRotations(-1);
        FMouse.LayerBoxAtPress = current.ClientAreaBox;
        FMouse.CornersAtPress = current.Corners;
        FLayerGripDrag = true;
        return;
    }
    const bool rotate = FMouseInteract.Contains(miRotateLayers);
    if (!rotate && !FMouseInteract.Contains(miMoveLayers))
        return;
    // In rotate mode the place of the press decides: the centre grip moves the centre, a press
    // outside the current layer rotates it, and one inside falls through to moving.
    if (rotate && FindLayerGrip(X, Y) == cvRotationCenter) {
        FMouse.CentreLayer = GetLayersCurrent();
    } else if (rotate && !IsPointInsideLayer(X, Y, GetLayersCurrent())) {
        FMouse.RotatingLayer = GetLayersCurrent();
        // The sum starts at the layer's present angle, so the drag continues from there instead of
        // jumping to 0.
        FMouse.RotationSum = current.GetRotate();
    } else {
        FMouse.MovingLayer = FindLayerAt(X, Y, true);
        if (FMouse.MovingLayer < 0)
            return;
        // The layer found becomes the current one, which is why GetCurrentLayer is asked again
        // below instead of using the reference taken earlier. A locked layer is selected too but
        // gets no move cursor.
        SetLayersCurrent(FMouse.MovingLayer);
        DoLayerNotify(GetLayersCurrent(), cvlSelected);
        if (!GetCurrentLayer()->Locked)
            SetTempCursor(kMoveLayerCursor);
    }
}

void TCorvaneView::HoverLayers(int32_t X, int32_t Y)
{
    TCVLayer& current = *GetCurrentLayer();
    if (FMouseInteract.Contains(miRotateLayers)) {
        if (IsPointInsideLayer(X, Y, GetLayersCurrent())) {
            RestoreCursor();
            return;
        }
        const TPoint c = LayerRotationCentre();
        // The comparisons are strict: exactly level with or in line with the centre, no quarter
        // applies and the cursor stays as it was.
        if (X < c.X && Y < c.Y)
            SetTempCursor(kRotateAboveLeft);
        else if (X < c.X && Y > c.Y)
            SetTempCursor(kRotateBelowLeft);
        else if (X > c.X && Y < c.Y)
            SetTempCursor(kRotateAboveRight);
        else if (X > c.X && Y > c.Y)
            SetTempCursor(kRotateBelowRight);
        return;
    }
    if (!FMouseInteract.Contains(miResizeLayers) && !FMouseInteract.Contains(miMoveLayers))
        return;
    // A locked layer offers no resize grips, so the pointer is treated as if it were not over one.
    const int32_t grip = FMouseInteract.Contains(miResizeLayers) && !current.Locked ? FindLayerGrip(X, Y) : 0;
    if (grip == cvRotationCenter)
        return;
    if (grip != 0) {
        ShowGripCursor(grip);
        return;
    }
    const int32_t found = FMouseInteract.Contains(miMoveLayers) ? FindLayerAt(X, Y, true) : -1;
    if (found >= 0 && !GetLayer(found)->Locked)
        SetTempCursor(kMoveLayerCursor);
    else
        RestoreCursor();
}

// Returns true when a layer drag is under way, even if the layer is locked and nothing changes.
bool TCorvaneView::DragLayer(TShiftState Shift, int32_t X, int32_t Y)
{
    TCVLayer& layer = *GetCurrentLayer();
    if (FMouse.MovingLayer >= 0) {
        if (layer.Locked)
            return true;
        TakeLayerUndo(cvuLayer);
        MouseMoveScroll();
        // Computed after MouseMoveScroll, which shifts LastRaw, so the layer also covers the
        // distance the view has scrolled.
        const int32_t dx = XScr2Bmp(X) - XScr2Bmp(FMouse.LastRaw.X);
        const int32_t dy = YScr2Bmp(Y) - YScr2Bmp(FMouse.LastRaw.Y);
        layer.PosX += dx;
        layer.PosY += dy;
        // Stays set once the layer has moved, so a layer dragged away and back to its start is
        // still reported as moved in ReleaseLayers.
        FMouse.LayerMoved = FMouse.LayerMoved || dx != 0 || dy != 0;
        SetInteractionHint(PositionHint(layer.PosX, layer.PosY), X, Y, "X=000 Y=000");
        Update();
        DoLayerNotify(GetLayersCurrent(), cvlMoving);
        return true;
    }
    if (FMouse.CentreLayer >= 0) {
        const int32_t bw = layer.Bitmap->GetWidth();
        const int32_t bh = layer.Bitmap->GetHeight();
        if (bw > 0 && bh > 0) {
            // The centre is stored as a fraction of the bitmap's size: 50 on a width of 200 gives
            // 0.25. The cast avoids an integer division.
            layer.RotateCenterX = static_cast<double>(ConvXScr2Bmp(X)) / bw;
            layer.RotateCenterY = static_cast<double>(ConvYScr2Bmp(Y)) / bh;
        }
        SetInteractionHint(PositionHint(TruncToInt32(layer.GetWidth() * layer.RotateCenterX),
                                        TruncToInt32(layer.GetHeight() * layer.RotateCenterY)),
                           X, Y, "X=000 Y=000");
        Update();
        return true;
    }
    if (FMouse.RotatingLayer >= 0) {
        if (layer.Locked)
            return true;
        TakeLayerUndo(cvuFullLayer);
        // Four bitmap pixels turn the layer by one unit of angle, so 8 pixels give 2.
        double dx = (XScr2Bmp(X) - XScr2Bmp(FMouse.LastRaw.X)) / 4.0;
        double dy = (YScr2Bmp(Y) - YScr2Bmp(FMouse.LastRaw.Y)) / 4.0;
        const TPoint c = LayerRotationCentre();
        // The signs follow the side of the centre the pointer is on, so that circling the layer
        // keeps turning it one way. Right of the centre, moving down 8 pixels contributes -2; left
        // of it, +2.
        if (X > c.X)
            dy = -dy;
        if (Y < c.Y)
            dx = -dx;
        FMouse.RotationSum += dx + dy;
        const int32_t step = LayersRotationStep;
        // Shift rounds the shown angle towards zero to a multiple of the step: a sum of 50 with
        // step 15 gives 45. The sum itself stays unrounded, so small moves still add up to the
        // next step. The test for step 0 prevents a division by zero.
        const double angle = Shift.Contains(ssShift) && step != 0
                                 ? static_cast<double>(TruncToInt32(FMouse.RotationSum / step)) * step
                                 : FMouse.RotationSum;
        layer.SetRotate(angle);
        SetInteractionHint(CVFloatToStrS(layer.GetRotate()) + "\u00B0", X, Y, "0000\u00B0");
        Update();
        DoLayerNotify(GetLayersCurrent(), cvlRotating);
        return true;
    }
    if (FMouse.LayerGrip != 0) {
        if (layer.Locked)
            return true;
        TakeLayerUndo(cvuLayer);
        MouseMoveScroll();
        MouseResizeLayer(X, Y, AltHeld(Shift));
        SetInteractionHint(std::to_string(layer.GetWidth()) + " x " + std::to_string(layer.GetHeight()), X, Y,
                           "0000 x 0000");
        Update();
        DoLayerNotify(GetLayersCurrent(), cvlResizing);
        return true;
    }
    return false;
}

void TCorvaneView::ReleaseLayers(TPoint P)
{
    // Start has followed any automatic scrolling, so this compares places in the picture. Moving a
    // layer relies on LayerMoved instead.
    const bool moved = P != FMouse.Start;
    if (FMouse.MovingLayer >= 0) {
        RestoreCursor();
        if (FMouse.LayerMoved)
            DoLayerNotify(GetLayersCurrent(), cvlMoved);
        Invalidate();
    }
    if (FMouse.RotatingLayer >= 0) {
        if (moved)
            DoLayerNotify(GetLayersCurrent(), cvlRotated);
        Invalidate();
    }
    // Remembered before the grip is cleared, so that cvlResized is raised with the drag state
    // already reset.
    const bool resized = FMouse.LayerGrip != 0;
    FMouse.MovingLayer = FMouse.RotatingLayer = FMouse.CentreLayer = -1;
    FMouse.LayerGrip = 0;
    FLayerGripDrag = false;
    if (resized) {
        if (moved)
            DoLayerNotify(GetLayersCurrent(), cvlResized);
        Update();
    }
}

void TCorvaneView::MouseResizeLayer(int32_t X, int32_t Y, bool KeepAspect)
{
    TCVLayer& layer = *GetCurrentLayer();
    const int32_t w0 = layer.GetWidth();
    const int32_t h0 = layer.GetHeight();
    int32_t fx = XScr2Bmp(X);
    int32_t fy = YScr2Bmp(Y);
    const int32_t hx = XScr2Bmp(FMouse.LastRaw.X);
    const int32_t hy = YScr2Bmp(FMouse.LastRaw.Y);
    const TRect& box = FMouse.LayerBoxAtPress;
    const int32_t bw = layer.Bitmap->GetWidth();
    const int32_t bh = layer.Bitmap->GetHeight();
    // A local copy: the aspect code below may turn a side into a corner, while the grip chosen at
    // the press stays stored. Alt can thus be pressed or let go during the drag.
    auto grip = static_cast<TCVGrip>(FMouse.LayerGrip);
    // Keeps the bitmap's proportions by deriving one coordinate from the other, measured from the
    // box at the press. With a 200 by 100 bitmap the ratio is 0.5; dragging the bottom-right grip
    // to 100 right of the box's left edge puts fy 50 below its top. Both sizes must be positive,
    // as the ratio also serves as a divisor.
    if (KeepAspect && bw > 0 && bh > 0) {
        const double ratio = static_cast<double>(bh) / bw;
        switch (grip) {
        case cvTopRight:
            fy = YScr2Bmp(TruncToInt32(ratio * (box.Right - X)) + box.Top);
            break;
        case cvLeftSide:
        case cvBottomLeft:
            grip = cvBottomLeft;
            fy = YScr2Bmp(TruncToInt32(ratio * (box.Left - X)) + box.Bottom);
            break;
        case cvRightSide:
        case cvTopLeft:
        case cvBottomRight:
            if (grip == cvRightSide)
                grip = cvBottomRight;
            fy = YScr2Bmp(TruncToInt32(ratio * (X - box.Left)) + box.Top);
            break;
        case cvTopSide:
        case cvBottomSide:
            // On the top and bottom sides the pointer's height leads, so here the horizontal
            // coordinate is derived.
            grip = grip == cvTopSide ? cvTopLeft : cvBottomRight;
            fx = XScr2Bmp(TruncToInt32((Y - box.Top) / ratio) + box.Left);
            break;
        default:
            break;
        }
    }
    // Takes 64-bit values, so the sums below cannot overflow, and keeps sizes at 1 or more when
    // the pointer crosses the opposite edge.
    const auto atLeastOne = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 1, INT32_MAX)); };
    const int32_t left0 = XScr2Bmp(box.Left);
    const int32_t top0 = YScr2Bmp(box.Top);
    switch (grip) {
    case cvTopLeft:
    case cvBottomLeft:
    case cvLeftSide: {
        // A corner works from the absolute position and keeps the right edge in place: PosX 100,
        // width 50 and fx 90 give width 60 at 90, still ending at 150. The left side adds the step
        // since the last move instead.
        const int32_t width =
            grip == cvLeftSide ? atLeastOne(int64_t{w0} + hx - fx) : atLeastOne(int64_t{layer.PosX} + w0 - fx);
        layer.Width = width;
        // At the minimum width the position stays, so the layer is not pushed along by a pointer
        // beyond its right edge.
        if (width > 1)
            layer.PosX = grip == cvLeftSide ? layer.PosX + fx - hx : fx;
        break;
    }
    case cvTopRight:
        layer.Width = atLeastOne(int64_t{fx} - layer.PosX);
        break;
    case cvBottomRight:
    case cvRightSide:
        layer.Width = atLeastOne(int64_t{fx} - left0);
        break;
    default:
        break;
    }
    // The height is set separately, with the grip as changed above, so a side turned into a corner
    // changes both sizes.
    switch (grip) {
    case cvTopLeft:
    case cvTopRight:
    case cvTopSide: {
        // As with the width, the opposite edge stays: PosY 40, height 30 and fy 30 give height 40
        // at 30, still ending at 70.
        const int32_t height = atLeastOne(int64_t{layer.PosY} + h0 - fy);
        layer.Height = height;
        if (height > 1)
            layer.PosY = fy;
        break;
    }
    case cvBottomRight:
    case cvBottomLeft:
        layer.Height = atLeastOne(int64_t{fy} - top0);
        break;
    case cvBottomSide:
        // The bottom side grows by the step since the last move, whereas the bottom corners
        // measure from the top edge at the press.
        layer.Height = atLeastOne(int64_t{h0} + fy - hy);
        break;
    default:
        break;
    }
}
