// Drawing a picture where its graphic's own size is wanted, whatever class the graphic is: through the graphic, so
// that no drawer needs the bitmap graphic (asking a picture for its bitmap replaces any other graphic).
#pragma once

#include "platform/gfx/canvas.h"
#include "platform/ui/pictures/picture.h"

#include <cstdint>
#include <limits>

// Draws the picture's graphic at its own size with its top-left at (X, Y); nothing without a graphic, or when the
// far corner lies past 32 bits (beyond any canvas).
inline void DrawPictureAt(TCanvas& Canvas, const TPicture& Picture, int32_t X, int32_t Y)
{
    TGraphic* graphic = Picture.GetGraphic();
    if (graphic == nullptr)
        return;
    const int64_t right = int64_t{X} + graphic->GetWidth();
    const int64_t bottom = int64_t{Y} + graphic->GetHeight();
    if (right > std::numeric_limits<int32_t>::max() || bottom > std::numeric_limits<int32_t>::max())
        return;
    graphic->Draw(Canvas, {X, Y, static_cast<int32_t>(right), static_cast<int32_t>(bottom)});
}
