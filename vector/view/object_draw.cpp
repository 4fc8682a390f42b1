// One vector object drawn by its kind: the destination geometry, line-end shapes, boxes (and the marker effect),
// ellipses, arcs, bitmap objects, polylines, and the dispatch to the text and measurement drawings.
#include "vector/view/object_render.h"

#include "core/base/geometry.h"
#include "core/base/numeric.h"
#include "core/base/pixel_routines.h"
#include "render/cv_canvas.h"
#include "vector/view/corvane_vect.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// What a drawing has not touched yet: any point drawn makes it grow from nothing.
constexpr TRect kNothingPainted{2000000000, 2000000000, -2000000000, -2000000000};

// The coordinate one past a drawing's far edge; the end of the coordinate range has none beyond it.
int32_t PastEnd(int32_t V)
{
    return qm::ShiftedCoordinate(V, 1);
}

// Where a one-pixel frame or a marker box lands on a picture Width x Height: its corners ordered and clamped.
TRect ClampedBox(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Width, int32_t Height)
{
    return {std::clamp(std::min(X1, X2), 0, Width - 1), std::clamp(std::min(Y1, Y2), 0, Height - 1),
            std::clamp(std::max(X1, X2), 0, Width - 1), std::clamp(std::max(Y1, Y2), 0, Height - 1)};
}

// The marker effect: the pixels under the box keep only the bits they share with the brush colour. An 8-bit
// destination is an alpha pass, whose brush is the grey of the transparency: the box's alpha becomes that grey.
void MarkBox(TBitmap& Dest, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor Brush)
{
    const int32_t w = Dest.GetWidth();
    const int32_t h = Dest.GetHeight();
    const TPixelFormat format = Dest.GetPixelFormat();
    if (w <= 0 || h <= 0 || (format != pf24bit && format != pf8bit))
        return;
    const TRGB c = TColor2TRGB(Brush);
    const TRect r = ClampedBox(X1, Y1, X2, Y2, w, h);
    for (int32_t y = r.Top; y <= r.Bottom; ++y) {
        uint8_t* row = Dest.ScanLine(y);
        if (format == pf8bit) {
            std::fill(row + r.Left, row + r.Right + 1, c.r);
            continue;
        }
        for (uint8_t* p = row + 3 * static_cast<int64_t>(r.Left); p <= row + 3 * static_cast<int64_t>(r.Right);
             p += 3) {
            p[0] &= c.b;
            p[1] &= c.g;
            p[2] &= c.r;
        }
    }
    Dest.SetModified(true);
}

// A one-pixel frame round Box in Colour, its alpha opaque when the picture has a channel. Each side is clipped to
// the picture by the fill, a side outside it draws nothing.
void DrawFrame(TCVBitmap& Target, const TRect& Box, TRGB Colour)
{
    if (Target.GetPixelFormat() != cv24RGB)
        return;
    TCVBitmap* alpha = Target.GetHasAlphaChannel() ? Target.GetAlphaChannel() : nullptr;
    const double colour = TRGB2TColor(Colour);
    const auto line = [&](int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
        Target.FillRect(X1, Y1, X2, Y2, colour);
        if (alpha != nullptr)
            alpha->FillRect(X1, Y1, X2, Y2, 255);
    };
    const int32_t left = std::min(Box.Left, Box.Right), right = std::max(Box.Left, Box.Right);
    const int32_t top = std::min(Box.Top, Box.Bottom), bottom = std::max(Box.Top, Box.Bottom);
    line(left, Box.Top, right, Box.Top);
    line(left, Box.Bottom, right, Box.Bottom);
    line(Box.Left, top, Box.Left, bottom);
    line(Box.Right, top, Box.Right, bottom);
}

// The picture drawn unfiltered onto the window's 24-bit bitmap at (X, Y), W x H, as RenderToTBitmapEx draws it.
// That call addresses every row of the window twice over for each picture; a repaint draws bitmap objects by the
// hundred, so the render gets a picture of just the rows this one covers, reached through their own table. The
// rows and the position shift alike, which leaves the render's clipping and zoom tables as they were. False,
// drawing nothing, where the window is no 24-bit bitmap or the picture misses its rows.
bool RenderOntoCoveredRows(TCVBitmap& Picture, TBitmap& Dest, int32_t X, int32_t Y, int32_t W, int32_t H,
                           int32_t Transparency)
{
    const int32_t width = Dest.GetWidth();
    const int64_t top = std::max<int64_t>(Y, 0);
    const int64_t bottom = std::min<int64_t>(int64_t{Y} + H, Dest.GetHeight());
    if (Dest.GetPixelFormat() != pf24bit || width <= 0 || top >= bottom)
        return false;
    std::vector<uint8_t*> rows(static_cast<size_t>(bottom - top));
    for (size_t r = 0; r < rows.size(); ++r)
        rows[r] = Dest.ScanLine(static_cast<int32_t>(top + static_cast<int64_t>(r)));
    // The band's own storage is never read or written: given a row table the render goes through it alone.
    TCVBitmap band;
    band.EncapsulateMemory(rows[0], width, static_cast<int32_t>(rows.size()), cv24RGB, false);
    uint8_t** scanLine = rows.data();
    int32_t* columns = nullptr;
    int32_t* sourceRows = nullptr;
    Picture.RenderToTCVBitmap(band, scanLine, columns, sourceRows, nullptr, X, static_cast<int32_t>(Y - top), W, H, 0,
                              0, Picture.GetWidth(), Picture.GetHeight(), true, false, Transparency, rfNone, true,
                              cvlNormal);
    return true;
}

// How many of a bitmap border's frames, drawn inward from Box, lie wholly outside a Width x Height target: each
// frame is four lines at fixed coordinates, and none of them shows until one of those enters the target.
int64_t HiddenFrames(const TRect& Box, int32_t Width, int32_t Height)
{
    // Steps until a coordinate moving by Step (+1 or -1) from V lies in 0 .. Size - 1.
    const auto entering = [](int64_t V, int64_t Step, int64_t Size) -> int64_t {
        if (V >= 0 && V < Size)
            return 0;
        if ((V < 0) == (Step > 0))
            return Step > 0 ? -V : V - (Size - 1);
        return INT64_MAX;
    };
    return std::min({entering(Box.Left, 1, Width), entering(Box.Right, -1, Width), entering(Box.Top, 1, Height),
                     entering(Box.Bottom, -1, Height)});
}

} // namespace

namespace qm {

std::optional<std::array<TPoint, 3>> LineEndTriangle(TPoint End, TPoint Other, TCVShape Shape, int32_t Width,
                                                     int32_t Length)
{
    if (Shape != cvsINARROW && Shape != cvsOUTARROW)
        return std::nullopt;
    const double dx = static_cast<double>(Other.X) - End.X;
    const double dy = static_cast<double>(Other.Y) - End.Y;
    const double len = std::hypot(dx, dy);
    // A line of no length points toward the top of the window.
    const double ux = len > 0 ? dx / len : 0.0;
    const double uy = len > 0 ? dy / len : -1.0;
    const double nx = -uy;
    const double ny = ux;
    const double half = Width / 2.0;
    const auto offset = [](TPoint P, double Distance, double Ex, double Ey) {
        return TPoint{ShiftedCoordinate(P.X, TruncToInt32(Distance * Ex)),
                      ShiftedCoordinate(P.Y, TruncToInt32(Distance * Ey))};
    };
    if (Shape == cvsINARROW)
        return std::array<TPoint, 3>{offset(End, half, nx, ny), offset(End, -half, nx, ny),
                                     offset(End, Length, ux, uy)};
    const TPoint base = offset(End, Length, ux, uy);
    return std::array<TPoint, 3>{offset(base, half, nx, ny), offset(base, -half, nx, ny), End};
}

int32_t ShiftedCoordinate(int32_t V, int32_t Delta)
{
    return ClampToInt32(int64_t{V} + Delta);
}

int32_t SpanBetween(int32_t A, int32_t B)
{
    return ClampToInt32(int64_t{B} - A);
}

} // namespace qm

int32_t TCorvaneVect::AdjustCoords(const TCVVObject& Obj, int32_t& X1, int32_t& Y1, int32_t& X2, int32_t& Y2,
                                   int32_t X2Next, int32_t Y2Next, double Zx, double Zy)
{
    (void)X1, (void)Y1;
    if (!FZoomObjectsWidth)
        return Obj.PenWidth;
    const int32_t p = qm::TruncToInt32(std::ceil(std::max(std::min(Zx, Zy) * Obj.PenWidth, 1.0)));
    if (Obj.Kind == cvkBITMAP) {
        // The picture then covers the whole area of its last bitmap pixel.
        if (Zx != 1.0)
            X2 = qm::ClampToInt32(int64_t{X2Next} - 1);
        if (Zy != 1.0)
            Y2 = qm::ClampToInt32(int64_t{Y2Next} - 1);
    }
    return p;
}

void TCorvaneVect::DrawLineShape(TCVCanvas& Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TCVShape Shape,
                                 int32_t W, int32_t H, TRect& Extent)
{
    const std::optional<std::array<TPoint, 3>> triangle = qm::LineEndTriangle({X1, Y1}, {X2, Y2}, Shape, W, H);
    if (!triangle)
        return;
    Canvas.Polygon(*triangle);
    for (const TPoint& p : *triangle)
        CVSetplim(Extent, p.X, p.Y);
}

void TCorvaneVect::DrawLineObject(TCVCanvas& Canvas, TCVVObject& Obj, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                                  int32_t PenWidth, double Zx, double Zy)
{
    // The class-library pen of a thick line is solid with round ends, whatever the style, on either path.
    if (PenWidth > 1)
        Canvas.GetHandle()->GetPen()->SetStyle(psSolid);
    Canvas.MoveTo(X1, Y1);
    Canvas.LineTo(X2, Y2);
    CVSetplim(Obj.PaintedRect, X1, Y1);
    CVSetplim(Obj.PaintedRect, X2, Y2);
    const int32_t w = qm::TruncToInt32(Obj.ShapeWidth * Zx);
    const int32_t h = qm::TruncToInt32(Obj.ShapeHeight * Zy);
    Canvas.GetBrush()->SetTColor(Obj.BrushColor);
    Canvas.GetBrush()->SetStyle(Obj.BrushStyle);
    DrawLineShape(Canvas, X1, Y1, X2, Y2, Obj.BeginShape, w, h, Obj.PaintedRect);
    DrawLineShape(Canvas, X2, Y2, X1, Y1, Obj.EndShape, w, h, Obj.PaintedRect);
    if (Obj.Kind == cvkLINELABEL)
        DrawObjectLineLabel(Canvas, X1, Y1, X2, Y2, Obj, Zx, Zy, Obj.PaintedRect);
}

void TCorvaneVect::DrawBitmapObject(TBitmap& Dest, TCVVObject& Obj, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                                    TCVBitmap* Offscreen, int32_t PenWidth)
{
    TCVBitmap* picture = GetBitmap(Obj.BitmapIndex);
    if (picture == nullptr || picture->IsEmpty()) {
        // The placeholder: a crossed box in the pen and brush the object canvas set.
        TCanvas& canvas = *Dest.GetCanvas();
        canvas.MoveTo(X1, Y1);
        canvas.LineTo(X2, Y2);
        canvas.MoveTo(X2, Y1);
        canvas.LineTo(X1, Y2);
        canvas.Rectangle(X1, Y1, PastEnd(X2), PastEnd(Y2));
        return;
    }
    TRect box{std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2), std::max(Y1, Y2)};
    if (Obj.BitmapBorder) {
        TCVBitmap wrapper;
        if (Offscreen == nullptr)
            wrapper.EncapsulateTBitmap(&Dest, true);
        TCVBitmap& target = Offscreen != nullptr ? *Offscreen : wrapper;
        const TRGB colour = TColor2TRGB(Obj.PenColor);
        // Frames outside the target are passed at once: a pen as wide as a file may say, over a box as large as
        // the coordinates allow, costs only the frames that show.
        const int64_t hidden =
            std::min<int64_t>({HiddenFrames(box, target.GetWidth(), target.GetHeight()), PenWidth,
                               (int64_t{box.Right} - box.Left) / 2, (int64_t{box.Bottom} - box.Top) / 2});
        const auto skipped = static_cast<int32_t>(std::max<int64_t>(hidden, 0));
        box = {box.Left + skipped, box.Top + skipped, box.Right - skipped, box.Bottom - skipped};
        for (int32_t i = skipped; i < PenWidth; ++i) {
            DrawFrame(target, box, colour);
            // A box two pixels across or less has no inside left: the frames a wider pen adds fall on pixels
            // already drawn, and no room is left for the picture.
            if (int64_t{box.Right} - box.Left < 2 || int64_t{box.Bottom} - box.Top < 2) {
                Dest.SetModified(true);
                return;
            }
            box = {box.Left + 1, box.Top + 1, box.Right - 1, box.Bottom - 1};
        }
        Dest.SetModified(true);
    }
    const TResampleFilter filter = FDragCount > 0 ? rfNone : FBitmapResampleFilter;
    const int32_t w = qm::ClampToInt32(int64_t{box.Right} - box.Left + 1);
    const int32_t h = qm::ClampToInt32(int64_t{box.Bottom} - box.Top + 1);
    if (w <= 0 || h <= 0)
        return;
    if (Offscreen != nullptr)
        picture->StretchRectTo(*Offscreen, box.Left, box.Top, w, h, 0, 0, picture->GetWidth(), picture->GetHeight(),
                               filter, Obj.Transparency);
    else if (filter != rfNone || !RenderOntoCoveredRows(*picture, Dest, box.Left, box.Top, w, h, Obj.Transparency))
        picture->RenderToTBitmapEx(Dest, box.Left, box.Top, w, h, 0, 0, picture->GetWidth(), picture->GetHeight(),
                                   Obj.Transparency, filter, cvlNormal);
}

void TCorvaneVect::DrawPolylineObject(TCVCanvas& Canvas, TCVVObject& Obj, bool UseView, int32_t M)
{
    const TRect& base = Obj.PolylineBaseBox;
    if ((base.Left == base.Right && base.Top == base.Bottom) || Obj.PolylinePoints.empty())
        return;
    double zx = 1.0, zy = 1.0;
    CalcZxZyPolyline(Obj, zx, zy);
    std::vector<TPoint>& screen = Obj.PolylineScreenPoints;
    screen.resize(Obj.PolylinePoints.size());
    for (size_t i = 0; i < screen.size(); ++i) {
        const TPoint p = Obj.PolylinePoints[i];
        screen[i] = {
            VXBmp2Scr(qm::ShiftedCoordinate(qm::RoundToInt32((static_cast<double>(p.X) - base.Left) * zx), Obj.x1),
                      UseView, M),
            VYBmp2Scr(qm::ShiftedCoordinate(qm::RoundToInt32((static_cast<double>(p.Y) - base.Top) * zy), Obj.y1),
                      UseView, M)};
    }
    if (Obj.PolylineClosed)
        Canvas.Polygon(screen);
    else
        Canvas.Polyline(screen);
    // The stored points are always window pixels, whatever the supersampling.
    if (M != 1)
        for (TPoint& p : screen)
            p = {p.X / M, p.Y / M};
}

void TCorvaneVect::DrawPolylinePoints(TCanvas& Canvas)
{
    if (SelObjectsCount() != 1)
        return;
    const TCVVObject* o = GetObj(GetSelObjects(0));
    if (o == nullptr || o->Kind != cvkPOLYLINE)
        return;
    Canvas.GetBrush()->SetStyle(bsSolid);
    Canvas.GetBrush()->SetColor(0x0000FF);
    Canvas.GetPen()->SetStyle(psSolid);
    Canvas.GetPen()->SetColor(clBlack);
    Canvas.GetPen()->SetWidth(1);
    Canvas.GetPen()->SetMode(pmCopy);
    for (const TPoint& p : o->PolylineScreenPoints)
        Canvas.Ellipse(p.X - 3, p.Y - 3, p.X + 3, p.Y + 3);
}

int32_t TCorvaneVect::DestCorners(const TCVVObject& Obj, bool UseView, int32_t M, double Zx, double Zy, TRect& Corners)
{
    int32_t x1 = VXBmp2Scr(Obj.x1, UseView, M);
    int32_t y1 = VYBmp2Scr(Obj.y1, UseView, M);
    int32_t x2 = VXBmp2Scr(Obj.x2, UseView, M);
    int32_t y2 = VYBmp2Scr(Obj.y2, UseView, M);
    // The next pixel's position; a box at the end of the coordinate range has none beyond it.
    const int32_t x2Next = VXBmp2Scr(qm::ClampToInt32(int64_t{Obj.x2} + 1), UseView, M);
    const int32_t y2Next = VYBmp2Scr(qm::ClampToInt32(int64_t{Obj.y2} + 1), UseView, M);
    const int32_t p = AdjustCoords(Obj, x1, y1, x2, y2, x2Next, y2Next, Zx, Zy);
    Corners = {x1, y1, x2, y2};
    return p;
}

bool TCorvaneVect::DrawObject(TCVVObject& Obj, int32_t HObj, TBitmap& Dest, bool Clip, bool UseView,
                              TCVBitmap* Offscreen, int32_t M, bool DrawingAlpha)
{
    if (FAllObjectsHidden)
        return false;
    double zx = UseView ? GetZoomX() / 100.0 : 1.0;
    double zy = UseView ? GetZoomY() / 100.0 : 1.0;
    if (M > 1) {
        zx *= M;
        zy *= M;
    }
    if (Obj.BoxHighLight)
        Obj.PenWidth = 1;
    TRect corners;
    const int32_t p = DestCorners(Obj, UseView, M, zx, zy, corners);
    const int32_t x1 = corners.Left, y1 = corners.Top, x2 = corners.Right, y2 = corners.Bottom;

    TCVCanvas canvas(Dest.GetCanvas(), FObjAntialias && !FMouseMoving, !DrawingAlpha);
    TCVPen& pen = *canvas.GetPen();
    pen.SetStyle(Obj.PenStyle);
    pen.SetWidth(static_cast<float>(p));
    pen.SetMode(pmCopy);
    pen.SetTColor(Obj.PenColor);
    pen.SetTransparency(Obj.Transparency);
    canvas.GetBrush()->SetTransparency(Obj.Transparency);
    Obj.PaintedRect = kNothingPainted;
    Obj.PaintedPenWidth = p;

    if (!Obj.Style.Contains(cvvsVisible))
        return false;
    if (Clip) {
        const TRect a = FDrawnArea ? *FDrawnArea : DrawnArea();
        const bool meets = std::max(x1, x2) >= a.Left * M && std::min(x1, x2) < a.Right * M &&
                           std::max(y1, y2) >= a.Top * M && std::min(y1, y2) < a.Bottom * M;
        if (!meets)
            return false;
    }
    const TRect destRect{x1, y1, x2, y2};
    const auto fire = [&](const TCVDrawObjectEvent& Event) {
        bool handled = false;
        if (Event) {
            Event(this, HObj, &Dest, destRect, DrawingAlpha, handled);
            CVSetplim(Obj.PaintedRect, x1, y1);
            CVSetplim(Obj.PaintedRect, x2, y2);
        }
        return handled;
    };
    if (!fire(OnBeforeDrawObject)) {
        const auto brush = [&] {
            canvas.GetBrush()->SetTColor(Obj.BrushColor);
            canvas.GetBrush()->SetStyle(Obj.BrushStyle);
        };
        const auto corners = [&] {
            CVSetplim(Obj.PaintedRect, x1, y1);
            CVSetplim(Obj.PaintedRect, x2, y2);
        };
        switch (Obj.Kind) {
        case cvkLINE:
        case cvkLINELABEL:
            DrawLineObject(canvas, Obj, x1, y1, x2, y2, p, zx, zy);
            break;
        case cvkBOX:
            brush();
            pen.SetLineJoin(cvljMiter);
            corners();
            if (Obj.BoxHighLight)
                MarkBox(Dest, x1, y1, x2, y2, Obj.BrushColor);
            else
                canvas.Rectangle(x1, y1, PastEnd(x2), PastEnd(y2));
            break;
        case cvkELLIPSE:
            brush();
            corners();
            canvas.Ellipse(x1, y1, PastEnd(x2), PastEnd(y2));
            break;
        case cvkARC: {
            brush();
            const double hx = (static_cast<double>(x2) - x1) / 2.0;
            const double hy = (static_cast<double>(y2) - y1) / 2.0;
            const auto at = [&](double A) {
                return TPoint{x1 + qm::TruncToInt32(hx + std::cos(A) * hx),
                              y1 + qm::TruncToInt32(hy + std::sin(A) * hy)};
            };
            const TPoint s = at(Obj.ArcStartingAngle);
            const TPoint e = at(Obj.ArcEndingAngle);
            canvas.Arc(x1, y1, PastEnd(x2), PastEnd(y2), s.X, s.Y, e.X, e.Y);
            corners();
            break;
        }
        case cvkBITMAP:
            brush();
            corners();
            DrawBitmapObject(Dest, Obj, x1, y1, x2, y2, Offscreen, p);
            break;
        case cvkTEXT:
        case cvkMEMO:
            pen.SetLineJoin(cvljMiter);
            brush();
            corners();
            if (Obj.Kind == cvkMEMO && Obj.MemoHasBitmap && !DrawingAlpha)
                DrawBitmapObject(Dest, Obj, x1, y1, x2, y2, Offscreen, p);
            DrawObjectText(canvas, x1, y1, x2, y2, Obj, HObj, zx, zy, DrawingAlpha, Obj.PaintedRect);
            break;
        case cvkRULER: {
            pen.SetLineJoin(cvljMiter);
            brush();
            double cx = 1.0, cy = 1.0;
            CalcCoef(cx, cy, Obj.RulerUnit);
            const double length =
                std::hypot((static_cast<double>(Obj.x2) - Obj.x1) * cx, (static_cast<double>(Obj.y2) - Obj.y1) * cy);
            DrawRuler(canvas, length, x1, y1, x2, y2, Obj.RulerUnit, Obj.PenColor, Obj.PenWidth, Obj.RulerType,
                      1.0 / zx, 1.0 / zy, Obj.PaintedRect, Obj.LogFont.get());
            break;
        }
        case cvkPOLYLINE:
            brush();
            pen.SetLineJoin(cvljRound);
            DrawPolylineObject(canvas, Obj, UseView, M);
            corners();
            break;
        case cvkANGLE:
            pen.SetLineJoin(cvljMiter);
            brush();
            DrawAngle(canvas, Obj.AnglePoints, Obj.PenColor, Obj.PenWidth, Obj.PaintedRect, UseView, M, 1.0 / zx,
                      1.0 / zy, Obj.LogFont.get());
            break;
        case cvkEXTENDED:
            brush();
            corners();
            if (Obj.ExtendedObject)
                Obj.ExtendedObject->Draw(Dest, x1, y1, x2, y2, DrawingAlpha, zx, zy);
            break;
        case cvkNONE:
            break;
        }
    }
    fire(OnAfterDrawObject);
    return true;
}
