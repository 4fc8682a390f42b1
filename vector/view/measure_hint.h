// The measure hint's box: a small framed text that follows the mouse over the vector view, drawn straight onto the
// view's surface, with what it covers kept so that the next move can put it back before drawing it elsewhere.
#pragma once

#include "platform/base/types.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/font.h"
#include "platform/gfx/pen_brush.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qm {

class TMeasureHint
{
public:
    TMeasureHint();

    bool GetOn() const { return FOn; }
    void SetOn(bool Value) { FOn = Value; }
    // Where the last box went (its saved picture's top-left corner, window pixels).
    TPoint GetPosition() const { return FPosition; }
    // Whether a picture of what the box covers is kept (it is 1 pixel wide when not).
    bool HasSaved() const { return FSaved && FSaved->GetWidth() >= 2; }
    const TFont& GetFont() const { return FFont; }
    // The surface area the last box covered (empty when nothing is kept).
    TRect GetBox() const;

    // Draws Text at (X, Y), moved inside Width x Height, and keeps what the box covers; remembers the place.
    void Show(TCanvas& Canvas, int32_t X, int32_t Y, const std::string& Text, int32_t Width, int32_t Height);
    // Puts back what the last box covered, once.
    void Restore(TCanvas& Canvas);

private:
    bool FOn = false;
    TPoint FPosition{0, 0};
    std::unique_ptr<TBitmap> FSaved;
    TFont FFont;
    TBrush FBrush;
};

} // namespace qm
