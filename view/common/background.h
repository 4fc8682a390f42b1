// The picture view's background styles: what is drawn around and under the picture, the gradient fill, and the
// wallpaper drawn over it.
#pragma once

#include "platform/base/component.h"
#include "platform/base/types.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/pictures/picture.h"

#include <cstdint>

enum TCVBackgroundStyle : uint8_t
{
    cvbsSolid,
    cvbsHorizontal,
    cvbsVertical,
    cvbsFDiagonal,
    cvbsBDiagonal,
    cvbsCross,
    cvbsDiagCross,
    cvbsChessboard,
    cvbsDiagonals,
    cvbsCropped,
    cvbsCropShadow,
    cvbsGradient,
    cvbsSoftShadow,
    cvbsPhotoLike,
};

enum TCVWallPaperStyle : uint8_t
{
    cvwoNormal,
    cvwoStretch,
    cvwoTile,
};

// The grey around a photo-like picture: (176, 176, 176).
inline constexpr TColor kPhotoLikeGrey = 11579568;

// Fills the area (x, y, w, h) around and under the picture rectangle (pl, pt)-(pr, pb) (right and bottom
// exclusive) by Style in Color: on Bitmap when one is given (through its canvas, and its 24-bit rows where a style
// writes pixels directly), else on Canvas. State is the owning component's state: while designing, the cropped and
// shadowed styles draw as solid. Then the wallpaper, when it has a graphic, is drawn at (0, 0), stretched into
// (0, 0, w, h) or tiled from (0, 0). A chessboard size below 1 counts as 1.
void CVDrawBackground(TComponentState State, TCanvas& Canvas, TBitmap* Bitmap, TCVBackgroundStyle Style, TColor Color,
                      int32_t x, int32_t y, int32_t w, int32_t h, int32_t pl, int32_t pt, int32_t pr, int32_t pb,
                      int32_t ChessboardSize, TBrushStyle ChessboardBrushStyle, TColor GradientEndColor,
                      TPicture* WallPaper, TCVWallPaperStyle WallPaperStyle);

// Fills Rect with a linear gradient from Color1 (top or left) to Color2 (bottom or right), system colours resolved.
// Each channel runs in 16 bits (value x 256) and pixel i of n takes c1 + (c2 - c1) x i / n, truncated, shown by
// its high byte. True when the fill was made (always here: the gradient needs no library of its own).
bool CVDrawGradient(const TRect& Rect, TCanvas& Canvas, TColor Color1, TColor Color2, bool Vertical);

namespace qm {

// The bitwise complement of a colour's RGB value (system colours resolved first), so that the complement of white
// is black and never reads as a system colour.
TColor ComplementColour(TColor Colour);

} // namespace qm
