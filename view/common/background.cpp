// The background styles: brushes, chessboards (straight into 24-bit rows where it can), diagonals, the sunken
// frame, drop and soft shadows, the gradient, the photo-like surround, and the wallpaper over them.
#include "view/common/background.h"

#include "core/base/pixel_routines.h"
#include "platform/base/system_colours.h"
#include "platform/ui/pictures/picture_drawing.h"
#include "render/interface_utils.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr std::array<TBrushStyle, 7> kBrushStyles{bsSolid,     bsHorizontal, bsVertical, bsFDiagonal,
                                                  bsBDiagonal, bsCross,      bsDiagCross};

void FillArea(TCanvas& canvas, TColor colour, TBrushStyle style, const TRect& area)
{
    TBrush& brush = *canvas.GetBrush();
    brush.SetColor(ColorToRGB(colour));
    brush.SetStyle(style);
    canvas.FillRect(area);
    brush.SetStyle(bsSolid);
}

// One ring of a 3D edge: the left column and top row in TopLeft, the right column and bottom row (with the two
// corners they share with the others) in BottomRight.
void DrawEdgeRing(TCanvas& canvas, const TRect& r, TColor topLeft, TColor bottomRight)
{
    if (r.Right - r.Left < 1 || r.Bottom - r.Top < 1)
        return;
    FillArea(canvas, topLeft, bsSolid, {r.Left, r.Top, r.Left + 1, r.Bottom - 1});
    FillArea(canvas, topLeft, bsSolid, {r.Left, r.Top, r.Right - 1, r.Top + 1});
    FillArea(canvas, bottomRight, bsSolid, {r.Right - 1, r.Top, r.Right, r.Bottom});
    FillArea(canvas, bottomRight, bsSolid, {r.Left, r.Bottom - 1, r.Right, r.Bottom});
}

// The sunken edge in the outer two pixels of R: shadow over highlight outside, dark shadow over light inside.
void DrawSunkenEdge(TCanvas& canvas, const TRect& r)
{
    DrawEdgeRing(canvas, r, clBtnShadow, clBtnHighlight);
    DrawEdgeRing(canvas, {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1}, cl3DDkShadow, cl3DLight);
}

void DrawDiagonals(TCanvas& canvas, TColor colour, const TRect& area)
{
    TPen& pen = *canvas.GetPen();
    pen.SetColor(qm::ComplementColour(colour));
    pen.SetStyle(psSolid);
    pen.SetMode(pmCopy);
    pen.SetWidth(1);
    canvas.MoveTo(area.Left, area.Top);
    canvas.LineTo(area.Right, area.Bottom);
    canvas.MoveTo(area.Right, area.Top);
    canvas.LineTo(area.Left, area.Bottom);
}

// The chessboard written into 24-bit rows: each band of Size rows starts with its own colour (the first band with
// Colour) and every row changes colour each Size pixels. Rows outside the bitmap are clamped to its first or last
// row; columns outside it are left out.
void ChessboardInRows(TBitmap& bitmap, TColor colour, const TRect& area, int32_t size)
{
    if (bitmap.GetWidth() <= 0 || bitmap.GetHeight() <= 0)
        return;
    const TRGB a = TColor2TRGB(ColorToRGB(colour));
    const TRGB b = TColor2TRGB(qm::ComplementColour(colour));
    const int32_t first = std::max(area.Left, 0);
    const int32_t last = std::min(area.Right, bitmap.GetWidth());
    // Every row is one of two: the squares starting in Colour, or starting in its complement.
    const size_t count = static_cast<size_t>(std::max(last - first, 0));
    std::vector<TRGB> rowA(count), rowB(count);
    for (size_t i = 0; i < count; ++i) {
        const bool firstSquare = ((static_cast<int64_t>(first) + static_cast<int64_t>(i) - area.Left) / size) % 2 == 0;
        rowA[i] = firstSquare ? a : b;
        rowB[i] = firstSquare ? b : a;
    }
    for (int64_t r = 0; r < static_cast<int64_t>(area.Bottom) - area.Top; ++r) {
        const int32_t row = static_cast<int32_t>(std::clamp<int64_t>(area.Top + r, 0, bitmap.GetHeight() - 1));
        const std::vector<TRGB>& pattern = (r / size) % 2 == 0 ? rowA : rowB;
        std::copy(pattern.begin(), pattern.end(), reinterpret_cast<TRGB*>(bitmap.ScanLine(row)) + first);
    }
    bitmap.SetModified(true);
}

// The chessboard through the canvas with the brush style: squares from the complement of Colour in the first band,
// alternating every Size pixels and rows, the last ones cut at the area's edges.
void ChessboardOnCanvas(TCanvas& canvas, TColor colour, TBrushStyle style, const TRect& area, int32_t size)
{
    for (int64_t top = area.Top, band = 0; top < area.Bottom; top += size, ++band)
        for (int64_t left = area.Left, column = 0; left < area.Right; left += size, ++column) {
            const TColor square = (band + column) % 2 == 0 ? qm::ComplementColour(colour) : ColorToRGB(colour);
            FillArea(canvas, square, style,
                     {static_cast<int32_t>(left), static_cast<int32_t>(top),
                      static_cast<int32_t>(std::min<int64_t>(left + size, area.Right)),
                      static_cast<int32_t>(std::min<int64_t>(top + size, area.Bottom))});
        }
}

void DrawChessboard(TCanvas& canvas, TBitmap* bitmap, TColor colour, TBrushStyle style, const TRect& area, int32_t size)
{
    if (bitmap != nullptr && style == bsSolid && bitmap->GetPixelFormat() == pf24bit)
        ChessboardInRows(*bitmap, colour, area, size);
    else
        ChessboardOnCanvas(canvas, colour, style, area, size);
}

void DrawWallPaper(TCanvas& canvas, TPicture& wallPaper, TCVWallPaperStyle style, int32_t w, int32_t h)
{
    const int32_t width = wallPaper.GetWidth(), height = wallPaper.GetHeight();
    // A graphic without an extent has nothing to draw, and would never move a tile on.
    if (width <= 0 || height <= 0)
        return;
    switch (style) {
    case cvwoNormal:
        DrawPictureAt(canvas, wallPaper, 0, 0);
        break;
    case cvwoStretch:
        wallPaper.GetGraphic()->Draw(canvas, {0, 0, w, h});
        break;
    case cvwoTile:
        for (int64_t top = 0; top < h; top += height)
            for (int64_t left = 0; left < w; left += width)
                DrawPictureAt(canvas, wallPaper, static_cast<int32_t>(left), static_cast<int32_t>(top));
        break;
    }
}

} // namespace

namespace qm {

TColor ComplementColour(TColor Colour)
{
    return ~ColorToRGB(Colour) & 0x00FFFFFF;
}

} // namespace qm

void CVDrawBackground(TComponentState State, TCanvas& Canvas, TBitmap* Bitmap, TCVBackgroundStyle Style, TColor Color,
                      int32_t x, int32_t y, int32_t w, int32_t h, int32_t pl, int32_t pt, int32_t pr, int32_t pb,
                      int32_t ChessboardSize, TBrushStyle ChessboardBrushStyle, TColor GradientEndColor,
                      TPicture* WallPaper, TCVWallPaperStyle WallPaperStyle)
{
    TCanvas& canvas = Bitmap != nullptr ? *Bitmap->GetCanvas() : Canvas;
    const TRect area{x, y, x + w, y + h};
    const bool designing = State.Contains(csDesigning);
    const int32_t size = std::max(ChessboardSize, 1);
    const int32_t pictureWidth = pr - pl;
    const int32_t pictureHeight = pb - pt;
    switch (Style) {
    case cvbsSolid:
    case cvbsHorizontal:
    case cvbsVertical:
    case cvbsFDiagonal:
    case cvbsBDiagonal:
    case cvbsCross:
    case cvbsDiagCross:
        FillArea(canvas, Color, kBrushStyles[Style], area);
        break;
    case cvbsDiagonals:
        FillArea(canvas, Color, bsSolid, area);
        DrawDiagonals(canvas, Color, area);
        break;
    case cvbsCropped:
        if (designing) {
            FillArea(canvas, Color, bsSolid, area);
            break;
        }
        FillArea(canvas, clBtnFace, bsSolid, area);
        if (pictureWidth >= 2 && pictureHeight >= 2)
            DrawSunkenEdge(canvas, {pl - 2, pt - 2, pr + 2, pb + 2});
        break;
    case cvbsCropShadow:
        FillArea(canvas, Color, bsSolid, area);
        if (!designing && pictureWidth > 1 && pictureHeight > 1) {
            // Five pixels right of the picture and five below it; each band's far end is cut diagonally, which
            // rounds the corner they share.
            CVRightShadow(canvas, Bitmap, pr, pt, pr + 4, pb, cvstSmooth1, Color);
            CVBottomShadow(canvas, Bitmap, pl, pb, pr, pb + 4, cvstSmooth1, Color);
        }
        break;
    case cvbsSoftShadow:
        if (designing) {
            FillArea(canvas, Color, bsSolid, area);
        } else if (Bitmap != nullptr) {
            FillArea(canvas, Color, bsSolid, area);
            if (pictureWidth > 1 && pictureHeight > 1)
                CVRectShadow(*Bitmap, pl, pt, pr, pb, Color);
        }
        break;
    case cvbsGradient:
        CVDrawGradient(area, canvas, Color, GradientEndColor, true);
        break;
    case cvbsPhotoLike: {
        FillArea(canvas, kPhotoLikeGrey, bsSolid, area);
        TPen& pen = *canvas.GetPen();
        pen.SetColor(clBlack);
        pen.SetStyle(psSolid);
        pen.SetMode(pmCopy);
        pen.SetWidth(1);
        canvas.GetBrush()->SetStyle(bsClear);
        canvas.Rectangle(pl - 1, pt - 1, pr + 1, pb + 1);
        canvas.GetBrush()->SetStyle(bsSolid);
        DrawChessboard(canvas, Bitmap, Color, ChessboardBrushStyle, {pl, pt, pr, pb}, size);
        break;
    }
    case cvbsChessboard:
        DrawChessboard(canvas, Bitmap, Color, ChessboardBrushStyle, area, size);
        break;
    }
    if (WallPaper != nullptr && WallPaper->HasGraphic())
        DrawWallPaper(canvas, *WallPaper, WallPaperStyle, w, h);
}

bool CVDrawGradient(const TRect& Rect, TCanvas& Canvas, TColor Color1, TColor Color2, bool Vertical)
{
    const TColor c1 = ColorToRGB(Color1);
    const TColor c2 = ColorToRGB(Color2);
    const int64_t n =
        Vertical ? static_cast<int64_t>(Rect.Bottom) - Rect.Top : static_cast<int64_t>(Rect.Right) - Rect.Left;
    for (int64_t i = 0; i < n; ++i) {
        TColor colour = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const int64_t from = static_cast<int64_t>((c1 >> shift) & 0xFF) * 256;
            const int64_t to = static_cast<int64_t>((c2 >> shift) & 0xFF) * 256;
            const int64_t value = from + (to - from) * i / n;
            colour |= static_cast<TColor>((value >> 8) & 0xFF) << shift;
        }
        const auto at = static_cast<int32_t>((Vertical ? Rect.Top : Rect.Left) + i);
        FillArea(Canvas, colour, bsSolid,
                 Vertical ? TRect{Rect.Left, at, Rect.Right, at + 1} : TRect{at, Rect.Top, at + 1, Rect.Bottom});
    }
    return true;
}
