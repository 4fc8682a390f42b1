// TCorvaneView's selection model: the selection polygon and mask, the shapes that make them, moving, resizing,
// inverting and feathering, the selection box and events, and the list of animated polygons.
#include "core/base/geometry.h"
#include "core/base/numeric.h"
#include "core/base/pixel_routines.h"
#include "processing/analysis/magic_wand.h"
#include "processing/filters/blur.h"
#include "view/picture/corvane_view.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using qm::RoundToInt32;
using qm::TruncToInt32;

namespace {

// A point with both coordinates at this value ends one figure of a polygon and starts the next;
// code that measures or moves points has to step over it.
constexpr int32_t kBreak = TCVAnimPolygon::kBreak;

} // namespace

// Coordinates ----------------------------------------------------------------------------------------------------

int32_t TCorvaneView::SelX(int32_t X)
{
    // Shape methods take client or bitmap coordinates depending on FSelectionBase; polygons and
    // mask are kept in bitmap coordinates, so each input passes through here exactly once.
    return FSelectionBase == cvsbClientArea ? ConvXScr2Bmp(X) : X;
}

int32_t TCorvaneView::SelY(int32_t Y)
{
    return FSelectionBase == cvsbClientArea ? ConvYScr2Bmp(Y) : Y;
}

int32_t TCorvaneView::SelWidth(int32_t W)
{
    // A length is only scaled, not converted as a position, because the scroll offset must not
    // enter it: 50 client pixels at a zoom of 200 are 25 bitmap pixels. Fractions are cut off, so
    // a short length can become 0.
    return FSelectionBase == cvsbClientArea ? TruncToInt32(W * 100.0 / FZoomX) : W;
}

int32_t TCorvaneView::SelHeight(int32_t H)
{
    return FSelectionBase == cvsbClientArea ? TruncToInt32(H * 100.0 / FZoomY) : H;
}

// Shapes ---------------------------------------------------------------------------------------------------------

void TCorvaneView::RepaintUnlessLocked()
{
    // A request made under the paint lock is dropped, not remembered, so whoever holds the lock
    // has to ask for the repaint after releasing it.
    if (FPaintLock != 0)
        return;
    FBackBufferDirty = true;
    Invalidate();
}

// Adding to a polygon that has points puts a break behind them, so the new figure stands apart
// from the old ones; in all other cases the points are thrown away. The mask is left alone here
// and dealt with by the caller or FinishShape.
void TCorvaneView::BeginShape(TCVSelOp Op)
{
    FSelected = true;
    TCVAnimPolygon& polygon = SelPolygon();
    if (Op == cvspAdd && polygon.PointCount() > 0)
        AnimPolygonAddBreak(polygon.Handle);
    else
        AnimPolygonClear(polygon.Handle);
}

// For a replacement the mask is emptied before EndSelect draws the polygon into it, so only the
// new shape remains; with any other operation the polygon is drawn over what the mask already
// holds.
void TCorvaneView::FinishShape(TCVSelOp Op)
{
    if (Op == cvspReplace)
        FSelectionMask.Empty();
    EndSelect();
    RepaintUnlessLocked();
    ShowSelectionEx(true);
}

void TCorvaneView::AddClampedPoint(int32_t X, int32_t Y)
{
    // The upper bounds are the width and height themselves, not the last pixel, because polygon
    // points are edges: a shape reaching the right border of a 100 pixel wide picture ends at 100.
    AnimPolygonAddPtEx(SelPolygon().Handle, std::clamp(X, 0, BitmapWidth()), std::clamp(Y, 0, BitmapHeight()));
}

void TCorvaneView::AddRectanglePoints(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    const int32_t handle = SelPolygon().Handle;
    // The corners go round the box, so that neighbouring points form its sides; in another order
    // the outline would cross itself.
    AnimPolygonAddPtEx(handle, X1, Y1);
    AnimPolygonAddPtEx(handle, X2, Y1);
    AnimPolygonAddPtEx(handle, X2, Y2);
    AnimPolygonAddPtEx(handle, X1, Y2);
}

void TCorvaneView::Select(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TCVSelOp Op)
{
    // Tested here as well as in SelectEx, since after its early return the lines below would still
    // empty the mask on a replacement and lose the old selection.
    if (X1 == X2 || Y1 == Y2)
        return;
    SelectEx(X1, Y1, X2, Y2, Op, false, false);
    if (Op == cvspReplace)
        FSelectionMask.Empty();
    EndSelect();
    RepaintUnlessLocked();
}

// Builds only the polygon and leaves the mask without the new box; Select calls EndSelect
// afterwards to draw it in. Any other caller that needs the mask has to do the same.
void TCorvaneView::SelectEx(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TCVSelOp Op, bool Square, bool KeepInside)
{
    if (X1 == X2 || Y1 == Y2)
        return;
    X1 = SelX(X1);
    Y1 = SelY(Y1);
    X2 = SelX(X2);
    Y2 = SelY(Y2);
    BeginShape(Op);
    if (Op == cvspReplace)
        FSelectionMask.Empty();
    const int32_t width = BitmapWidth();
    const int32_t height = BitmapHeight();
    const double ratio = FSelectionAspectRatio;
    // With a ratio of -1 the given Y2 is ignored and the height follows the signed width.
    if (Square && ratio == -1) {
        Y2 = Y1 + (X2 - X1);
    } else if (ratio > 0) {
        // The ratio is height over width: at 0.5, with X from 10 to 110 and Y1 at 20, Y2 becomes
        // 70. In a picture 60 high that is too far, so X2 is pulled back to (59 - 20 + 5) / 0.5 =
        // 88, and the clamp further down brings Y2 to 60.
        Y2 = RoundToInt32((X2 - X1) * ratio) + Y1;
        if (Y2 >= height)
            X2 = RoundToInt32((height - 1 - Y1 + X1 * ratio) / ratio);
        else if (Y2 < 0)
            X2 = RoundToInt32((X1 * ratio - Y1) / ratio);
    }
    // The box is shifted rather than cropped, so it keeps its size: X from -5 to 20 becomes 0 to
    // 25, and in a width of 100, 90 to 110 becomes 79 to 99. Only a box larger than the picture is
    // cut by the clamps below.
    if (KeepInside) {
        if (X1 < 0) {
            X2 -= X1;
            X1 = 0;
        }
        if (Y1 < 0) {
            Y2 -= Y1;
            Y1 = 0;
        }
        if (X2 >= width) {
            X1 -= X2 - width + 1;
            X2 = width - 1;
        }
        if (Y2 >= height) {
            Y1 -= Y2 - height + 1;
            Y2 = height - 1;
        }
    }
    OrdCor(X1, Y1, X2, Y2);
    // The first corner stays on a pixel while the second may lie one past the last, as an edge.
    // The inner max keeps the bounds in order for a picture of size 0, where std::clamp would
    // otherwise be undefined.
    X1 = std::clamp(X1, 0, std::max(0, width - 1));
    Y1 = std::clamp(Y1, 0, std::max(0, height - 1));
    X2 = std::clamp(X2, 0, width);
    Y2 = std::clamp(Y2, 0, height);
    AddRectanglePoints(X1, Y1, X2, Y2);
    ShowSelectionEx(true);
}

void TCorvaneView::SelectEllipse(int32_t CX, int32_t CY, int32_t Width, int32_t Height, TCVSelOp Op)
{
    CX = SelX(CX);
    CY = SelY(CY);
    Width = SelWidth(Width);
    Height = SelHeight(Height);
    // Tested after the conversion, because a width of 1 client pixel at a zoom of 200 has become 0
    // by now. Returning before BeginShape keeps the old selection.
    if (Width <= 0 || Height <= 0)
        return;
    BeginShape(Op);
    const int32_t rx = Width / 2;
    const int32_t ry = Height / 2;
    // About one point for every four pixels round a circle of the smaller radius: radii of 100 and
    // 50 give 314 / 4 = 78 points. Three is the least that encloses an area.
    const int32_t n = std::max(3, TruncToInt32(std::min(rx, ry) * 2 * std::numbers::pi) / 4);
    for (int32_t k = 0; k < n; ++k) {
        const double theta = 2 * std::numbers::pi * k / n;
        AddClampedPoint(RoundToInt32(std::cos(theta) * rx + CX), RoundToInt32(std::sin(theta) * ry + CY));
    }
    FinishShape(Op);
}

void TCorvaneView::SelectRoundRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t RoundWidth,
                                   int32_t RoundHeight, TCVSelOp Op)
{
    const int32_t l = SelX(X1);
    const int32_t t = SelY(Y1);
    const int32_t r = SelX(X2);
    const int32_t b = SelY(Y2);
    const int32_t w = SelWidth(RoundWidth);
    const int32_t h = SelHeight(RoundHeight);
    BeginShape(Op);
    // Each corner samples w x h points; a corner without size still gives its end point, and a huge one is
    // capped so that a careless call cannot exhaust memory.
    constexpr int64_t kMaxCornerPoints = int64_t{1} << 16;
    // The product is formed in 64 bits so that two large sizes cannot overflow before the cap
    // applies; a corner of 10 x 8 gets 80 points.
    const auto count = static_cast<int32_t>(std::clamp(int64_t{w} * h, int64_t{1}, kMaxCornerPoints));
    std::vector<TPoint> corner(static_cast<size_t>(count));
    const auto addCorner = [&](TPoint p0, TPoint p1, TPoint p2, TPoint p3, bool forward) {
        CVBezier2D4Controls(p0, p1, p2, p3, corner, count);
        if (forward)
            for (const TPoint& p : corner)
                AddClampedPoint(p.X, p.Y);
        else
            for (auto it = corner.rbegin(); it != corner.rend(); ++it)
                AddClampedPoint(it->X, it->Y);
    };
    // Every curve is described from the vertical side to the horizontal one, and the flag turns
    // two of them round so that the corners join clockwise: up the left side to the top, top to
    // right side, right side to bottom, bottom to left side. Without the reversal the outline
    // would jump across the shape.
    addCorner({l, t + h}, {l, t}, {l + w, t}, {l + w, t}, true);
    addCorner({r, t + h}, {r, t}, {r - w, t}, {r - w, t}, false);
    addCorner({r, b - h}, {r, b}, {r - w, b}, {r - w, b}, true);
    addCorner({l, b - h}, {l, b}, {l + w, b}, {l + w, b}, false);
    FinishShape(Op);
}

void TCorvaneView::SelectMagicWand(int32_t X, int32_t Y, TCVSelOp Op)
{
    X = SelX(X);
    Y = SelY(Y);
    if (X < 0 || Y < 0 || X > BitmapWidth() || Y > BitmapHeight())
        return;
    // This mode yields an outline, which goes through the polygon like any drawn shape. The wand
    // runs before BeginShape, so finding no points leaves the existing selection as it was.
    if (MagicWandMode == cvwInclusive) {
        int32_t count = 0;
        const std::unique_ptr<TPoint[]> points =
            _MakeMagicWandPoints(*FCVBitmap, X, Y, MagicWandMaxFilter, MagicWandTolerance, count);
        if (count == 0)
            return;
        const bool adding = Op == cvspAdd && SelPolygon().PointCount() > 0;
        BeginShape(Op);
        if (!adding)
            FSelectionMask.Empty();
        for (int32_t i = 0; i < count; ++i)
            AddClampedPoint(points[static_cast<size_t>(i)].X, points[static_cast<size_t>(i)].Y);
        FinishShape(Op);
        return;
    }
    // The remaining modes write straight into the mask and produce no points. There is no polygon
    // to draw, so EndSelect is not called and FSelected is read off the mask instead.
    if (Op == cvspReplace) {
        AnimPolygonClear(SelPolygon().Handle);
        FSelectionMask.Empty();
    }
    if (MagicWandMode == cvwExclusive)
        _MakeMagicWandPointsEx(*FCVBitmap, X, Y, MagicWandMaxFilter, MagicWandTolerance, FSelectionMask,
                               FSelectionIntensity);
    else
        _MakeMagicWandPointsEx2(*FCVBitmap, X, Y, MagicWandTolerance, FSelectionMask, FSelectionIntensity);
    FSelected = !FSelectionMask.IsEmpty();
    ShowSelectionEx(true);
    RepaintUnlessLocked();
}

// Asks Match about every pixel of the bitmap and sets the ones it accepts; rejected pixels are not
// cleared, so without a replacement the result is the union with the earlier mask. The polygon
// gets no points from this.
void TCorvaneView::SelectPixelsWhere(TCVSelOp Op, const std::function<bool(int32_t X, int32_t Y)>& Match)
{
    if (Op == cvspReplace) {
        AnimPolygonClear(SelPolygon().Handle);
        FSelectionMask.Empty();
    }
    const int32_t width = BitmapWidth();
    const int32_t height = BitmapHeight();
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (Match(x, y))
                FSelectionMask.SetPixel(x, y, FSelectionIntensity);
    FSelected = !FSelectionMask.IsEmpty();
    ShowSelectionEx(true);
    RepaintUnlessLocked();
}

void TCorvaneView::SelectColors(TRGB MinColor, TRGB MaxColor, TCVSelOp Op)
{
    // Both ends count as inside, and each channel is compared by itself: the range is a box in
    // RGB, and a channel whose minimum exceeds its maximum matches nothing.
    const auto within = [](uint8_t v, uint8_t lo, uint8_t hi) { return v >= lo && v <= hi; };
    SelectPixelsWhere(Op, [&](int32_t x, int32_t y) {
        const TRGB c = FCVBitmap->GetPixels(x, y);
        return within(c.r, MinColor.r, MaxColor.r) && within(c.g, MinColor.g, MaxColor.g) &&
               within(c.b, MinColor.b, MaxColor.b);
    });
}

void TCorvaneView::SelectColors(TRGB Color, TCVSelOp Op)
{
    SelectColors(Color, Color, Op);
}

void TCorvaneView::SelectColors(int32_t Index, TCVSelOp Op)
{
    // An index means something only for 8-bit palette pixels; for other formats the call ends
    // before the old selection is touched, even on a replacement.
    if (FCVBitmap->GetPixelFormat() != cv8p)
        return;
    SelectPixelsWhere(Op, [&](int32_t x, int32_t y) { return FCVBitmap->GetPixels_cv8(x, y) == Index; });
}

// Takes over a mask that was filled directly, as MergeSelectionFromStream does: FSelected follows
// the mask's content, and the polygon is not drawn into it.
void TCorvaneView::SelectCustom()
{
    FSelected = !FSelectionMask.IsEmpty();
    ShowSelectionEx(true);
    RepaintUnlessLocked();
}

void TCorvaneView::AddSelPointEx(int32_t X, int32_t Y)
{
    // Client coordinates are limited to the picture, bitmap coordinates are stored as given. The
    // point reaches only the polygon; EndSelect has to follow before the mask knows of the shape.
    if (FSelectionBase == cvsbClientArea)
        AnimPolygonAddPt(SelPolygon().Handle, std::clamp(ConvXScr2Bmp(X), 0, BitmapWidth()),
                         std::clamp(ConvYScr2Bmp(Y), 0, BitmapHeight()));
    else
        AnimPolygonAddPt(SelPolygon().Handle, X, Y);
    ShowSelectionEx(true);
}

void TCorvaneView::AddSelPoint(int32_t X, int32_t Y)
{
    AddSelPointEx(X, Y);
    RepaintUnlessLocked();
}

void TCorvaneView::AddSelBreak()
{
    // The test is needed because AnimPolygonAddBreak accepts a break as the very first entry.
    if (SelPolygon().PointCount() > 0)
        AnimPolygonAddBreak(SelPolygon().Handle);
}

// Draws the polygon into the mask on top of what is there, at the current intensity. If the mask
// is still empty, as for a shape that covers no pixel, the selection is given up and its points
// are dropped, so FSelected does not claim a selection without pixels.
void TCorvaneView::EndSelect()
{
    TCVAnimPolygon& polygon = SelPolygon();
    FSelectionMask.DrawPolygon(FSelectionIntensity, polygon.Points.data(), polygon.PointCount());
    if (FSelectionMask.IsEmpty()) {
        FSelected = false;
        AnimPolygonClear(polygon.Handle);
    }
}

void TCorvaneView::DeSelect()
{
    if (FSelected) {
        FSelected = false;
        HideSelectionEx(true);
    }
    // Done even when FSelected is false, so that leftover points, mask bits and a half-finished
    // mouse action go too.
    AnimPolygonClear(SelPolygon().Handle);
    FSelectionMask.Empty();
    FInteraction.Reset();
    RestoreCursor();
    Update();
}

// Moving and resizing --------------------------------------------------------------------------------------------

void TCorvaneView::MoveSelection(int32_t DX, int32_t DY)
{
    // A programmatic move is over when it returns: the moving state goes back to what the mouse left.
    const int32_t moving = FInteraction.Moving;
    SelectMoveEx(0, DX, DY, FSelectionOptions.Contains(cvsoCutBorders));
    FInteraction.Moving = moving;
    // Required after SelectMoveEx, which leaves a rectangle's mask empty; this draws it again at
    // the new place.
    EndSelect();
}

// A rectangle's mask is emptied rather than shifted, since the four points are enough to redraw
// it; any other selection has its mask translated along with the polygon. The emptying happens
// even for a move by 0, so the caller must finish with EndSelect. State is handed back unchanged.
int32_t TCorvaneView::SelectMoveEx(int32_t State, int32_t DX, int32_t DY, bool Cut)
{
    const bool rectangle = SelPolygon().IsRectangle();
    FInteraction.Moving = rectangle ? 1 : 0;
    if (rectangle)
        FSelectionMask.Empty();
    else
        FSelectionMask.TranslateBitmap(DX, DY, Cut);
    if (DX == 0 && DY == 0)
        return State;
    AnimPolygonMove(SelPolygon().Handle, DX, DY, BitmapWidth(), BitmapHeight(), Cut);
    ShowSelectionEx(true);
    return State;
}

namespace {

// The grip that takes over when a drag carries one side past the opposite one. The top and bottom
// sides have no left or right and stay as they are.
TCVGrip MirrorLeftRight(TCVGrip g)
{
    switch (g) {
    case cvTopLeft:
        return cvTopRight;
    case cvTopRight:
        return cvTopLeft;
    case cvBottomLeft:
        return cvBottomRight;
    case cvBottomRight:
        return cvBottomLeft;
    case cvLeftSide:
        return cvRightSide;
    case cvRightSide:
        return cvLeftSide;
    default:
        return g;
    }
}

TCVGrip MirrorTopBottom(TCVGrip g)
{
    switch (g) {
    case cvTopRight:
        return cvBottomRight;
    case cvBottomRight:
        return cvTopRight;
    case cvTopLeft:
        return cvBottomLeft;
    case cvBottomLeft:
        return cvTopLeft;
    case cvTopSide:
        return cvBottomSide;
    case cvBottomSide:
        return cvTopSide;
    default:
        return g;
    }
}

bool IsAny(TCVGrip g, std::initializer_list<TCVGrip> set)
{
    return std::find(set.begin(), set.end(), g) != set.end();
}

// The mouse coordinate that keeps the aspect s for a drag of Grip from box (X1, Y1, X2, Y2): the other coordinate
// is recomputed, and the grip used afterwards returned. A loop that cannot end within the picture stops there.
TCVGrip KeepAspect(TCVGrip grip, int32_t& x, int32_t& y, double s, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                   int32_t width, int32_t height)
{
    const auto nearest = [](double v) { return RoundToInt32(v); };
    const int32_t limit = std::max(width, height) + 2;
    int32_t steps = 0;
    switch (grip) {
    // Here s is width over height. A side grip is treated as a corner, because keeping the aspect
    // moves a second side as well. With X2 = 29, Y2 = 19 and s = 2, x = 0 gives y = 20 - 30 / 2 =
    // 5.
    case cvTopLeft:
    case cvLeftSide:
        // If y falls above the picture, x is walked back towards the box. The body computes y for
        // x + 1 and the loop then advances x, so the two belong together whenever it stops.
        for (y = nearest(Y2 + 1 + (x - X2 - 1) / s); y < 0 && steps++ < limit; ++x)
            y = nearest(Y2 + 1 + (x + 1 - X2 - 1) / s);
        return cvTopLeft;
    case cvTopRight:
        for (y = nearest(Y2 + (X1 - x - 1) / s); y < 0 && steps++ < limit; --x)
            y = nearest(Y2 + (X1 - (x - 1) - 1) / s);
        return cvTopRight;
    case cvBottomRight:
    case cvRightSide:
        // No walking back here: a corner past the right or bottom border is fitted by
        // SelectResizeEx afterwards.
        y = nearest(Y1 - 1 + (x - X1 + 1) / s);
        return cvBottomRight;
    case cvBottomLeft:
        for (y = nearest(Y1 + 1 + (X2 - x + 1) / s); y > height && steps++ < limit; ++x)
            y = nearest(Y1 + 1 + (X2 - (x + 1) + 1) / s);
        return cvBottomLeft;
    // For the top and bottom sides the mouse gives y, so x is the coordinate computed and y the
    // one that steps.
    case cvTopSide:
        for (x = nearest(s * (y - Y2 - 1) + X2 + 1); x < 0 && steps++ < limit; ++y)
            x = nearest(s * (y + 1 - Y2 - 1) + X2 + 1);
        return cvTopLeft;
    case cvBottomSide:
        for (x = nearest(s * (y - Y1 + 1) + X1 - 1); x > width && steps++ < limit; --y)
            x = nearest(s * (y - 1 - Y1 + 1) + X1 - 1);
        return cvBottomRight;
    default:
        return grip;
    }
}

} // namespace

TCVGrip TCorvaneView::SelectResizeEx(TCVGrip Grip, int32_t X, int32_t Y, bool KeepAspectRatio)
{
    TCVAnimPolygon& polygon = SelPolygon();
    if (!polygon.IsRectangle())
        return Grip;
    int32_t x = ConvXScr2Bmp(X);
    int32_t y = ConvYScr2Bmp(Y);
    const int32_t width = BitmapWidth();
    const int32_t height = BitmapHeight();
    const TCVSelectionInteraction& st = FInteraction;
    // During a grip drag the aspect comes from the box stored in the interaction state. Taken from
    // the current polygon, it would pick up the rounding of each earlier step and drift.
    const int32_t bx1 = st.GripDrag ? st.GripX1 : polygon.X1;
    const int32_t by1 = st.GripDrag ? st.GripY1 : polygon.Y1;
    const int32_t bx2 = st.GripDrag ? st.GripX2 : polygon.X2;
    const int32_t by2 = st.GripDrag ? st.GripY2 : polygon.Y2;
    double s = 1;
    TCVGrip used = Grip;
    const bool aspect = KeepAspectRatio && by2 - by1 + 1 != 0;
    if (aspect) {
        // FSelectionAspectRatio is height over width and s the reverse, so a setting of 0.5
        // becomes 2. Without a positive setting the box keeps its own proportions.
        s = FSelectionAspectRatio > 0 ? 1 / FSelectionAspectRatio
                                      : static_cast<double>(bx2 - bx1 + 1) / (by2 - by1 + 1);
        used = KeepAspect(Grip, x, y, s, bx1, by1, bx2, by2, width, height);
    }
    // Right and bottom edges lie one past the last selected pixel, so the pixel under the mouse is
    // included. This goes by the grip KeepAspect returned, since a side may now act as a corner.
    if (IsAny(used, {cvTopRight, cvBottomRight, cvRightSide}))
        ++x;
    if (IsAny(used, {cvBottomRight, cvBottomLeft, cvBottomSide}))
        ++y;
    int32_t x1 = polygon.X1, y1 = polygon.Y1, x2 = polygon.X2, y2 = polygon.Y2;
    // An edge landing on the opposite one is moved one pixel further out, so the box is never
    // empty before it is fitted to the picture.
    if (IsAny(used, {cvTopLeft, cvBottomLeft, cvLeftSide}))
        x1 = x == x2 ? x - 1 : x;
    if (IsAny(used, {cvTopRight, cvBottomRight, cvRightSide}))
        x2 = x == x1 ? x + 1 : x;
    if (IsAny(used, {cvTopLeft, cvTopRight, cvTopSide}))
        y1 = y == y2 ? y - 1 : y;
    if (IsAny(used, {cvBottomRight, cvBottomLeft, cvBottomSide}))
        y2 = y == y1 ? y + 1 : y;
    // Worked out before OrdCor, which hides that sides have crossed. It starts from Grip and not
    // from used, so a dragged side stays a side; the caller should go on with the returned grip.
    TCVGrip result = Grip;
    if (x1 > x2)
        result = MirrorLeftRight(result);
    if (y1 > y2)
        result = MirrorTopBottom(result);
    AnimPolygonClear(polygon.Handle);
    OrdCor(x1, y1, x2, y2);
    // The clamps alone would cut one side and spoil the aspect, so the other side is shortened to
    // match; only the first border found exceeded is handled. With height 100, x1 = 10, y1 = 50
    // and s = 2, x2 becomes 10 + 49 / 0.5 = 108.
    if (aspect) {
        const double c = 1 / s;
        if (y2 >= height)
            x2 = RoundToInt32(x1 + (height - y1 - 1) / c);
        else if (y1 < 0)
            x1 = RoundToInt32(x2 - y2 / c);
        else if (x2 >= width)
            y2 = RoundToInt32(c * (width - x1 - 1) + y1);
        else if (x1 < 0)
            y1 = RoundToInt32(y2 - c * x2);
    }
    x1 = std::clamp(x1, 0, width);
    x2 = std::clamp(x2, 0, width);
    y1 = std::clamp(y1, 0, height);
    y2 = std::clamp(y2, 0, height);
    OrdCor(x1, y1, x2, y2);
    AddRectanglePoints(x1, y1, x2, y2);
    ShowSelectionEx(true);
    return result;
}

// Inversion, feather, depth and intensity ----------------------------------------------------------------------

void TCorvaneView::InvertSelection()
{
    // The flag is brought up to date first, because the inverse of a full mask is no selection at
    // all and must end in DeSelect.
    FSelectionMask.SyncFull();
    if (FSelectionMask.Full) {
        DeSelect();
        return;
    }
    // The old outline does not describe the inverted area, and a later EndSelect would draw it
    // back into the mask.
    AnimPolygonClear(SelPolygon().Handle);
    ShowSelectionEx(true);
    FSelectionMask.Negative(FSelectionIntensity);
    RepaintUnlessLocked();
}

void TCorvaneView::MakeSelectionFeather(double Radius)
{
    // Fading needs graded strengths, which a 1-bit mask cannot hold.
    if (!FSelected || FSelectionMask.GetBitsPerPixel() != 8 || FSelectionMask.IsEmpty())
        return;
    AnimPolygonClear(SelPolygon().Handle);
    const int32_t width = FSelectionMask.GetWidth();
    const int32_t height = FSelectionMask.GetHeight();
    // The mask's strength bytes blurred as a grey picture, row by row there and back.
    TCVBitmap grey;
    grey.Allocate(width, height, cv8g);
    for (int32_t y = 0; y < height; ++y)
        std::copy_n(FSelectionMask.GetScanLine(y), width, grey.GetScanLine(y));
    // The blurred area reaches beyond the selection box so that the soft edge has room: a radius
    // of 2 adds 10 pixels on each side, turning 20 .. 40 into 10 .. 50, limited to the mask.
    const int32_t a = std::max(1, TruncToInt32(Radius * 5));
    const TCVMask& m = FSelectionMask;
    _CVGBlurRect8(&grey, std::max(m.X1 - a, 0), std::max(m.Y1 - a, 0), std::min(m.X2 + a, width - 1),
                  std::min(m.Y2 + a, height - 1), Radius);
    for (int32_t y = 0; y < height; ++y)
        std::copy_n(grey.GetScanLine(y), width, FSelectionMask.GetScanLine(y));
    // The blur writes strengths outside the old box, and the rows were changed behind the mask's
    // back, so box and Full flag are found anew from the bits.
    FSelectionMask.SyncRect();
    FSelectionMask.SyncFull();
    ShowSelectionEx(true);
    RepaintUnlessLocked();
}

// Depths other than 1 and 8 are ignored. The current selection is dropped, since the mask is
// allocated anew, and the intensity is reset to the strongest value of the new depth, 1 or 255.
void TCorvaneView::SetSelectionMaskDepth(int32_t Value)
{
    if (Value != 1 && Value != 8)
        return;
    if (FSelected)
        DeSelect();
    const int32_t width = FSelectionMask.GetWidth() > 0 ? FSelectionMask.GetWidth() : FPictureWidth;
    const int32_t height = FSelectionMask.GetHeight() > 0 ? FSelectionMask.GetHeight() : FPictureHeight;
    FSelectionMask.AllocateBits(width, height, Value);
    FSelectionIntensity = Value == 1 ? 1 : 255;
}

// The value is stored for later shapes in any case. An existing 8-bit selection is also rewritten:
// every pixel that is not 0 gets the same strength, which flattens a feathered edge.
void TCorvaneView::SetSelectionIntensity(int32_t Value)
{
    FSelectionIntensity = Value;
    TCVMask& m = FSelectionMask;
    if (!FSelected || m.GetBitsPerPixel() != 8 || m.IsEmpty())
        return;
    // The box is cut to the mask's size, because a box taken from a stored selection may reach
    // past the rows.
    const int32_t x1 = std::max(m.X1, 0), x2 = std::min(m.X2, m.GetWidth() - 1);
    const int32_t y1 = std::max(m.Y1, 0), y2 = std::min(m.Y2, m.GetHeight() - 1);
    for (int32_t y = y1; y <= y2; ++y) {
        uint8_t* row = m.GetScanLine(y);
        for (int32_t x = x1; x <= x2; ++x)
            if (row[x] != 0)
                row[x] = static_cast<uint8_t>(Value);
    }
    m.SyncFull();
}

// Settings -------------------------------------------------------------------------------------------------------

void TCorvaneView::SetSelectionAspectRatio(double Value)
{
    if (Value == FSelectionAspectRatio)
        return;
    FSelectionAspectRatio = Value;
    TCVSelectionOptions options = FSelectionOptions;
    if (Value != 0)
        options.Include(cvsoSizeable);
    else
        options.Exclude(cvsoSizeable);
    SetSelectionOptions(options);
}

void TCorvaneView::SetSelectionOptions(TCVSelectionOptions Value)
{
    FSelectionOptions = Value;
    // The selection polygon carries its own copies of these two options, so changing
    // FSelectionOptions directly would leave them behind.
    SelPolygon().Animated = Value.Contains(cvsoAnimated);
    SelPolygon().Sizeable = Value.Contains(cvsoSizeable);
    Update();
}

void TCorvaneView::SetSelColor1(TColor Value)
{
    FSelColor1 = Value;
    SelPolygon().Color1 = Value;
}

void TCorvaneView::SetSelColor2(TColor Value)
{
    FSelColor2 = Value;
    SelPolygon().Color2 = Value;
}

// Showing the selection draws its outline at once; the repaint that follows takes away what an earlier outline
// left on the window and draws it again.
void TCorvaneView::ShowSelectionEx(bool Repaint)
{
    SelPolygon().Enabled = true;
    if (!Repaint)
        return;
    RepaintUnlessLocked();
    AniPolyFunc(this, false);
}

// Only the display is switched off; points, mask and FSelected stay, so ShowSelectionEx can bring
// the same selection back.
void TCorvaneView::HideSelectionEx(bool Repaint)
{
    SelPolygon().Enabled = false;
    if (Repaint)
        RepaintUnlessLocked();
}

void TCorvaneView::SetVisibleSelection(bool Value)
{
    FVisibleSelection = Value;
    if (Value)
        ShowSelectionEx(true);
    else
        HideSelectionEx(true);
    Update();
}

// Reading the selection ------------------------------------------------------------------------------------------

TPoint TCorvaneView::GetPolySel(int32_t Index) const
{
    // The list must hold at least one polygon. Breaks count as points and are returned as such,
    // and a wrong index gives (0, 0), which cannot be told from a real point there.
    const TCVAnimPolygon& polygon = FPolygons.front();
    if (Index < 0 || Index >= polygon.PointCount())
        return {0, 0};
    return polygon.Points[static_cast<size_t>(Index)];
}

// While a shape is being drawn the mask does not contain it yet, so the polygon's box is reported;
// otherwise the mask's.
int32_t TCorvaneView::GetSelX1()
{
    return FInteraction.ShapeUnderWay() ? SelPolygon().X1 : FSelectionMask.X1;
}

int32_t TCorvaneView::GetSelY1()
{
    return FInteraction.ShapeUnderWay() ? SelPolygon().Y1 : FSelectionMask.Y1;
}

int32_t TCorvaneView::GetSelX2()
{
    // The polygon's right edge lies one past the last pixel while the mask's X2 is that pixel: an
    // edge at 20 is reported as 19, so both sources mean the same.
    return FInteraction.ShapeUnderWay() ? SelPolygon().X2 - 1 : FSelectionMask.X2;
}

int32_t TCorvaneView::GetSelY2()
{
    return FInteraction.ShapeUnderWay() ? SelPolygon().Y2 - 1 : FSelectionMask.Y2;
}

bool TCorvaneView::IsPointInsideSelection(int32_t X, int32_t Y)
{
    return FSelectionMask.IsPointInside(SelX(X), SelY(Y));
}

void TCorvaneView::FireSwapped(const TNotifyEvent& Event)
{
    if (!Event)
        return;
    // The guard has to be a named object: a temporary would be destroyed before the handler runs.
    const TSwappedSelectionBase swapped(*this);
    Event(this);
}

void TCorvaneView::DoBeforeSelectionChange()
{
    FireSwapped(OnBeforeSelectionChange);
}

void TCorvaneView::DoSelectionChanging()
{
    FireSwapped(OnSelectionChanging);
}

void TCorvaneView::DoSelectionChange()
{
    if (OnSelectionChange)
        OnSelectionChange(this);
}

// Animated polygons ----------------------------------------------------------------------------------------------

TCVAnimPolygon* TCorvaneView::FindPolygon(int32_t Handle)
{
    // 0 is never given out as a handle and so means no polygon. The pointer returned leads into
    // the vector and is good only until a polygon is added or deleted.
    if (Handle == 0)
        return nullptr;
    auto it = std::find_if(FPolygons.begin(), FPolygons.end(),
                           [Handle](const TCVAnimPolygon& p) { return p.Handle == Handle; });
    return it == FPolygons.end() ? nullptr : &*it;
}

const TCVAnimPolygon* TCorvaneView::FindAnimPolygon(int32_t Handle) const
{
    return const_cast<TCorvaneView*>(this)->FindPolygon(Handle);
}

int32_t TCorvaneView::AnimPolygonNew(TColor Color1, TColor Color2, bool Animated, bool Sizeable)
{
    TCVAnimPolygon polygon;
    // Handles count up and skip zero and any still in use, so one never names two polygons.
    do {
        polygon.Handle = FNextPolygonHandle;
        FNextPolygonHandle = FNextPolygonHandle == INT32_MAX ? 1 : FNextPolygonHandle + 1;
    } while (FindPolygon(polygon.Handle) != nullptr);
    polygon.Color1 = Color1;
    polygon.Color2 = Color2;
    polygon.Animated = Animated;
    polygon.Sizeable = Sizeable;
    polygon.Enabled = true;
    FPolygons.push_back(std::move(polygon));
    // The first polygon starts the outline timer, but not at design time or for a view with
    // neither owner nor parent window. AnimPolygonDel stops it with the last one.
    if (FPolygons.size() == 1 && !GetComponentState().Contains(csDesigning) &&
        (GetOwner() != nullptr || HasParentWindow())) {
        EnsureOutlineTimer();
        FOutlineTimer->SetEnabled(true);
    }
    return FPolygons.back().Handle;
}

void TCorvaneView::AnimPolygonDel(int32_t Handle)
{
    TCVAnimPolygon* polygon = FindPolygon(Handle);
    if (polygon == nullptr)
        return;
    FPolygons.erase(FPolygons.begin() + (polygon - FPolygons.data()));
    if (FPolygons.empty() && FOutlineTimer)
        FOutlineTimer->SetEnabled(false);
    RepaintUnlessLocked();
}

void TCorvaneView::AnimPolygonClear(int32_t Handle)
{
    TCVAnimPolygon* polygon = FindPolygon(Handle);
    if (polygon == nullptr)
        return;
    // Swaps nothing but the points: their memory is released, while the box keeps its old values
    // until AnimPolygonAddPtEx sets it again at the second point.
    polygon->Points.clear();
    polygon->Points.shrink_to_fit();
    RepaintUnlessLocked();
}

void TCorvaneView::AnimPolygonAddPtEx(int32_t Handle, int32_t X, int32_t Y)
{
    TCVAnimPolygon* polygon = FindPolygon(Handle);
    if (polygon == nullptr)
        return;
    if (polygon->Points.size() == polygon->Points.capacity())
        polygon->Points.reserve(polygon->Points.size() + 64);
    polygon->Points.push_back({X, Y});
    // The box starts afresh with the second point, whatever an earlier shape left in it: (30, 5)
    // and (10, 20) give 10, 5, 30, 20. Later points only widen it, and breaks are kept out because
    // their marker value would ruin it.
    if (polygon->Points.size() == 2) {
        polygon->X1 = polygon->Points[0].X;
        polygon->Y1 = polygon->Points[0].Y;
        polygon->X2 = X;
        polygon->Y2 = Y;
        OrdCor(polygon->X1, polygon->Y1, polygon->X2, polygon->Y2);
    } else if (polygon->Points.size() > 2 && !TCVAnimPolygon::IsBreak({X, Y})) {
        polygon->X1 = std::min(polygon->X1, X);
        polygon->Y1 = std::min(polygon->Y1, Y);
        polygon->X2 = std::max(polygon->X2, X);
        polygon->Y2 = std::max(polygon->Y2, Y);
    }
    FSelected = true;
}

// Repaints after the one point; the shape methods add theirs through AnimPolygonAddPtEx and ask
// for a repaint once at the end.
void TCorvaneView::AnimPolygonAddPt(int32_t Handle, int32_t X, int32_t Y)
{
    AnimPolygonAddPtEx(Handle, X, Y);
    RepaintUnlessLocked();
}

void TCorvaneView::AnimPolygonAddBreak(int32_t Handle)
{
    TCVAnimPolygon* polygon = FindPolygon(Handle);
    // Two breaks in a row would enclose a figure without points, so the second is refused.
    if (polygon == nullptr || (!polygon->Points.empty() && TCVAnimPolygon::IsBreak(polygon->Points.back())))
        return;
    polygon->Points.push_back({kBreak, kBreak});
}

void TCorvaneView::AnimPolygonRemoveLast(int32_t Handle)
{
    TCVAnimPolygon* polygon = FindPolygon(Handle);
    if (polygon == nullptr)
        return;
    auto& points = polygon->Points;
    // Removes the last figure together with the break before it: A, B, break, C, D becomes A, B. A
    // polygon without breaks is a single figure and is cleared whole.
    const auto lastBreak = std::find_if(points.rbegin(), points.rend(), TCVAnimPolygon::IsBreak);
    if (lastBreak == points.rend()) {
        AnimPolygonClear(Handle);
        return;
    }
    // The base of a reverse iterator points one past its element, so the step back makes the break
    // itself the first entry erased.
    points.erase(std::prev(lastBreak.base()), points.end());
    RepaintUnlessLocked();
}

namespace {

// The move along one axis of a box from Low to High: without Cut the whole box stays within 0 .. Size, with it the
// box only may not leave that range entirely.
int64_t FitMove(int64_t Low, int64_t High, int64_t D, int64_t Size, bool Cut)
{
    // For a box from 10 to 30 in a size of 100 without Cut, a move of -25 becomes -10 and one of
    // 90 becomes 70. With Cut, -25 stands, as the box still shows up to 5; -40 would take it out
    // entirely and becomes -10.
    if (!Cut || High + D <= 0)
        D = Low + D < 0 ? -Low : D;
    if (!Cut || Low + D >= Size)
        D = High + D >= Size ? Size - High : D;
    return D;
}

} // namespace

void TCorvaneView::AnimPolygonRemoveLastPoint(int32_t Handle)
{
    TCVAnimPolygon* polygon = FindPolygon(Handle);
    if (polygon == nullptr || polygon->Points.empty())
        return;
    polygon->Points.pop_back();
    // Breaks left at the end go too, so the next point added continues the figure before them.
    while (!polygon->Points.empty() && TCVAnimPolygon::IsBreak(polygon->Points.back()))
        polygon->Points.pop_back();
}

void TCorvaneView::AnimPolygonMove(int32_t Handle, int32_t DX, int32_t DY, int32_t Width, int32_t Height, bool Cut)
{
    TCVAnimPolygon* polygon = FindPolygon(Handle);
    if (polygon == nullptr || (DX == 0 && DY == 0))
        return;
    RepaintUnlessLocked();
    TCVAnimPolygon& p = *polygon;
    // In 64 bits: a move of any 32-bit size from any stored box fits, and the clamps bring it back.
    const int64_t dx = FitMove(p.X1, p.X2, DX, Width, Cut);
    const int64_t dy = FitMove(p.Y1, p.Y2, DY, Height, Cut);
    // A box that would still end up wholly outside is not moved at all, which leaves points and
    // box as they were.
    if (p.X1 + dx >= Width || p.Y1 + dy >= Height || p.X2 + dx <= 0 || p.Y2 + dy <= 0)
        return;
    // Clamping each point flattens what passes the border for good: a point at 5 moved by -25
    // lands on 0, and moving back by 25 puts it at 25.
    const auto moved = [](int32_t V, int64_t D, int32_t Size) {
        return static_cast<int32_t>(std::clamp<int64_t>(V + D, 0, Size));
    };
    p.X1 = moved(p.X1, dx, Width);
    p.X2 = moved(p.X2, dx, Width);
    p.Y1 = moved(p.Y1, dy, Height);
    p.Y2 = moved(p.Y2, dy, Height);
    for (TPoint& point : p.Points) {
        // A clamped break would turn into an ordinary point on the border and join two figures.
        if (TCVAnimPolygon::IsBreak(point))
            continue;
        point.X = moved(point.X, dx, Width);
        point.Y = moved(point.Y, dy, Height);
    }
}

void TCorvaneView::AnimPolygonEnabled(int32_t Handle, bool Value)
{
    TCVAnimPolygon* polygon = FindPolygon(Handle);
    if (polygon == nullptr)
        return;
    polygon->Enabled = Value;
    RepaintUnlessLocked();
}
