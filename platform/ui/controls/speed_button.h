// The speed button: a flat-faced button without a window that shows a glyph, a caption or both, and may stay
// down.
#pragma once

#include "platform/gfx/bitmap.h"
#include "platform/ui/controls/controls.h"

#include <cstdint>
#include <string>

// The glyph is drawn with its bottom-left pixel's colour left out, so that the button's face shows there; a
// caption lies to the glyph's right, the two centred together.
class TSpeedButton : public TGraphicControl
{
public:
    explicit TSpeedButton(TComponent* AOwner);

    // The button keeps its own copy of the glyph; an empty bitmap removes it.
    TBitmap* GetGlyph() { return &FGlyph; }
    void SetGlyph(TBitmap& Value);
    void SetCaption(const std::string& Value) override;
    // A button that is down is drawn sunk.
    bool GetDown() const { return FDown; }
    void SetDown(bool Value);
    // Clicks the button as the user would.
    using TGraphicControl::Click;

protected:
    void Paint() override;

private:
    void DrawGlyph(TCanvas& Canvas, int32_t X, int32_t Y);

    TBitmap FGlyph;
    bool FDown = false;
};
