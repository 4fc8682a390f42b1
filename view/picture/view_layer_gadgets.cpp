// TCorvaneView's layer gadgets: the grip rectangles and their hit tests, and the drawing of layer boxes, grips,
// rotation centres and the shading outside the current layer.
#include "core/base/numeric.h"
#include "render/cv_canvas.h"
#include "view/picture/corvane_view.h"

#include <cmath>

namespace {

// This one value goes into all three colour bytes of a shaded pixel, so their order in the row
// does not matter.
constexpr uint8_t kOuterGrey = 97;

// G is half the side, not the side: around (100, 50) with G = 5 the grip is 95, 45, 105, 55.
TRect GripAround(int64_t X, int64_t Y, int32_t G)
{
    // The sums are made in 64 bits and clamped afterwards, so a layer placed or zoomed far off the
    // screen cannot wrap a grip round to the other side.
    return {qm::ClampToInt32(X - G), qm::ClampToInt32(Y - G), qm::ClampToInt32(X + G), qm::ClampToInt32(Y + G)};
}

// Adding in 64 bits keeps two large coordinates from overflowing. The division drops the fraction
// towards zero: 10 and 21 give 15, -3 and 0 give -1.
int64_t Half(int64_t A, int64_t B)
{
    return (A + B) / 2;
}

// All four edges count as inside, so a grip from 95 to 105 is still hit at 105, and one of size 0
// can be hit at its single point.
bool Contains(const TRect& R, int32_t X, int32_t Y)
{
    return X >= R.Left && X <= R.Right && Y >= R.Top && Y <= R.Bottom;
}

} // namespace

// Grip rectangles --------------------------------------------------------------------------------------------------

void TCorvaneView::CalcLayerGripCoords(int32_t Index, std::array<TRect, 9>& Rects)
{
    // The order of Rects is shared by the hit tests and the drawing: 0 to 3 are the corners
    // clockwise from the top left, 4 and 5 the left and right edges, 6 and 7 the top and bottom
    // edges, 8 the rotation centre. GetLayer raises for an index outside the list.
    const TCVLayer& layer = *GetLayer(Index);
    const int32_t g = FLayersGripSize;
    if (layer.GetRotate() == 0) {
        const TRect& b = layer.ClientAreaBox;
        const std::array<std::array<int64_t, 2>, 8> centres{{{b.Left, b.Top},
                                                             {b.Right, b.Top},
                                                             {b.Right, b.Bottom},
                                                             {b.Left, b.Bottom},
                                                             {b.Left, Half(b.Top, b.Bottom)},
                                                             {b.Right, Half(b.Top, b.Bottom)},
                                                             {Half(b.Left, b.Right), b.Top},
                                                             {Half(b.Left, b.Right), b.Bottom}}};
        for (size_t i = 0; i < centres.size(); ++i)
            Rects[i] = GripAround(centres[i][0], centres[i][1], g);
    } else {
        const auto& c = layer.Corners; // top-left, top-right, bottom-right, bottom-left
        for (size_t i = 0; i < 4; ++i)
            Rects[i] = GripAround(c[i].X, c[i].Y, g);
        // Edge grips of a rotated layer sit halfway along its slanted sides, so they are taken
        // from pairs of corners and not from ClientAreaBox. The pairs below must give the same
        // left, right, top, bottom order as the unrotated branch.
        const auto mid = [&](size_t a, size_t b) { return GripAround(Half(c[a].X, c[b].X), Half(c[a].Y, c[b].Y), g); };
        Rects[4] = mid(0, 3);
        Rects[5] = mid(1, 2);
        Rects[6] = mid(0, 1);
        Rects[7] = mid(2, 3);
    }
    // Without a bitmap the size counts as 0, and the rotation centre falls on the layer's bitmap
    // origin.
    const int32_t bw = layer.Bitmap != nullptr ? layer.Bitmap->GetWidth() : 0;
    const int32_t bh = layer.Bitmap != nullptr ? layer.Bitmap->GetHeight() : 0;
    // RotateCenterX and RotateCenterY are fractions of the bitmap: a width of 200 and 0.5 give
    // bitmap column 100, which is then converted to the screen.
    Rects[8] = GripAround(layer.ConvXBmp2Scr(qm::RoundToInt32(bw * layer.RotateCenterX)),
                          layer.ConvYBmp2Scr(qm::RoundToInt32(bh * layer.RotateCenterY)), g);
}

// The result is the index in Rects plus one, with 0 for no grip or no current layer. Where grips
// overlap the lowest index wins, so a corner goes before an edge and the rotation centre comes
// last.
int32_t TCorvaneView::FindLayerGrip(int32_t X, int32_t Y)
{
    if (FLayersCurrent < 0 || FLayersCurrent >= GetLayersCount())
        return 0;
    std::array<TRect, 9> rects;
    CalcLayerGripCoords(FLayersCurrent, rects);
    for (size_t i = 0; i < rects.size(); ++i)
        if (Contains(rects[i], X, Y))
            return static_cast<int32_t>(i) + 1;
    return 0;
}

// Finds the nearest grip however far away it is, so the caller has to judge Dist. With no current
// layer the result is 0 and Dist keeps its large starting value.
int32_t TCorvaneView::FindLayerGripDist(int32_t X, int32_t Y, double& Dist)
{
    Dist = 10000000;
    if (FLayersCurrent < 0 || FLayersCurrent >= GetLayersCount())
        return 0;
    std::array<TRect, 9> rects;
    CalcLayerGripCoords(FLayersCurrent, rects);
    int32_t grip = 0;
    for (size_t i = 0; i < rects.size(); ++i) {
        const double cx = (static_cast<double>(rects[i].Left) + rects[i].Right) / 2;
        const double cy = (static_cast<double>(rects[i].Top) + rects[i].Bottom) / 2;
        const double d = std::hypot(X - cx, Y - cy);
        // The strict comparison leaves a tie with the lower index.
        if (d < Dist) {
            Dist = d;
            grip = static_cast<int32_t>(i) + 1;
        }
    }
    return grip;
}

// Only stores the style; no repaint is requested here. Size is the half side that GripAround
// takes.
void TCorvaneView::SetLayersGripStyle(TColor PenColor, TColor BrushColor, TBrushStyle BrushStyle, int32_t Size,
                                      TCVGripShape Shape)
{
    FLayersGripPenColor = PenColor;
    FLayersGripBrushColor = BrushColor;
    FLayersGripBrushStyle = BrushStyle;
    FLayersGripSize = Size;
    FLayersGripShape = Shape;
}

// Drawing ------------------------------------------------------------------------------------------------------------

namespace {

// The grip pen and brush on a smoothing canvas over Bitmap.
void SetGripStyle(TCVCanvas& Canvas, TColor Pen, TColor Brush, TBrushStyle Style)
{
    Canvas.GetPen()->SetStyle(psSolid);
    Canvas.GetPen()->SetWidth(1);
    Canvas.GetPen()->SetMode(pmCopy);
    Canvas.GetPen()->SetTColor(Pen);
    Canvas.GetBrush()->SetStyle(Style);
    Canvas.GetBrush()->SetTColor(Brush);
}

} // namespace

// A handler replaces the default drawing and is called for all nine rectangles, with indexes from
// 0, unlike the numbers FindLayerGrip returns. The default draws the first eight and leaves the
// ninth to DrawLayerRotationCenter.
void TCorvaneView::DrawLayerGrips(TBitmap& Bitmap, int32_t Index)
{
    std::array<TRect, 9> rects;
    CalcLayerGripCoords(Index, rects);
    if (OnDrawLayerGrip) {
        for (size_t i = 0; i < rects.size(); ++i)
            OnDrawLayerGrip(this, &Bitmap, Index, static_cast<int32_t>(i), rects[i]);
        return;
    }
    TCVCanvas canvas(Bitmap.GetCanvas(), true, true);
    SetGripStyle(canvas, FLayersGripPenColor, FLayersGripBrushColor, FLayersGripBrushStyle);
    for (size_t i = 0; i < 8; ++i) {
        if (FLayersGripShape == cvgsBox)
            canvas.Rectangle(rects[i]);
        else
            canvas.Ellipse(rects[i]);
    }
}

void TCorvaneView::DrawLayerRotationCenter(TBitmap& Bitmap, int32_t Index)
{
    std::array<TRect, 9> rects;
    CalcLayerGripCoords(Index, rects);
    TCVCanvas canvas(Bitmap.GetCanvas(), true, true);
    SetGripStyle(canvas, FLayersGripPenColor, FLayersGripBrushColor, FLayersGripBrushStyle);
    canvas.Ellipse(rects[8]);
}

void TCorvaneView::DrawLayerBox(TBitmap& Bitmap, int32_t Index)
{
    if (OnDrawLayerBox) {
        OnDrawLayerBox(this, &Bitmap, Index);
        return;
    }
    const TCVLayer& layer = *GetLayer(Index);
    TCanvas& canvas = *Bitmap.GetCanvas();
    TPen& pen = *canvas.GetPen();
    pen.SetStyle(psDot);
    // pmNot inverts what lies beneath, which keeps the dotted line visible on light and dark
    // pictures alike.
    pen.SetMode(pmNot);
    pen.SetWidth(1);
    canvas.GetBrush()->SetStyle(bsClear);
    if (layer.GetRotate() != 0) {
        canvas.Polygon(layer.Corners.data(), static_cast<int32_t>(layer.Corners.size()));
    } else {
        const TRect& b = layer.ClientAreaBox;
        canvas.Rectangle(b.Left, b.Top, b.Right, b.Bottom);
    }
    // The pen belongs to the bitmap's canvas and outlives this call; left at pmNot it would invert
    // whatever is drawn with it next.
    pen.SetMode(pmCopy);
    pen.SetStyle(psSolid);
}

void TCorvaneView::DrawLayerOuter(TBitmap& Bitmap, int32_t Index)
{
    // The loop below writes three bytes a pixel, which fits no other format.
    if (Bitmap.GetPixelFormat() != pf24bit)
        return;
    const TRect& b = GetLayer(Index)->ClientAreaBox;
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
        uint8_t* row = Bitmap.ScanLine(y);
        const bool rowOutside = y < b.Top || y > b.Bottom;
        for (int32_t x = 0; x < Bitmap.GetWidth(); ++x) {
            if (!rowOutside && x >= b.Left && x <= b.Right)
                continue;
            // This makes a checkerboard: (0, 0) and (1, 1) turn grey while (1, 0) keeps its
            // colour, so the picture still shows through.
            if ((x % 2) == (y % 2)) { // both even or both odd
                uint8_t* p = row + 3 * static_cast<int64_t>(x);
                p[0] = p[1] = p[2] = kOuterGrey;
            }
        }
    }
}

void TCorvaneView::DrawLayerGadgets(TCVBitmap& Target, int32_t Index)
{
    // The gadgets are drawn through a TBitmap canvas, so a target held in any other way gets none.
    TBitmap* bitmap = Target.GetLocation() == cvTBitmap ? Target.GetVclBitmap() : nullptr;
    if (bitmap == nullptr)
        return;
    const TCVLayer& layer = *FLayers[static_cast<size_t>(Index)];
    if (Index == FLayersCurrent) {
        if (layer.VisibleBox) {
            if (FMouseInteract.Contains(miMoveLayers) || FMouseInteract.Contains(miResizeLayers))
                DrawLayerBox(*bitmap, Index);
            if (FMouseInteract.Contains(miResizeLayers) && !layer.Locked)
                DrawLayerGrips(*bitmap, Index);
            if (FMouseInteract.Contains(miRotateLayers))
                DrawLayerRotationCenter(*bitmap, Index);
        }
        // Shading does not depend on VisibleBox. It comes after the grips and so also covers the
        // parts of them that stick out of the box.
        if (layer.DrawOuter)
            DrawLayerOuter(*bitmap, Index);
    } else if (layer.VisibleBox && FLayersDrawBox) {
        DrawLayerBox(*bitmap, Index);
    }
}
