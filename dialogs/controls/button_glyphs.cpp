// Speed-button glyphs drawn from pictures in characters.
#include "dialogs/controls/button_glyphs.h"

#include "platform/gfx/bitmap.h"
#include "platform/ui/controls/speed_button.h"

namespace qm {

namespace {

constexpr TColor kGlyphFace = 0x008080; // olive: left out when the button draws the glyph
constexpr int32_t kGlyphSide = 16;

} // namespace

void DrawButtonGlyph(TSpeedButton& Button, const TGlyphRows& Rows, TColor Fill)
{
    TBitmap glyph;
    glyph.SetPixelFormat(pf4bit);
    glyph.SetSize(kGlyphSide, kGlyphSide);
    TCanvas& canvas = *glyph.GetCanvas();
    for (int32_t y = 0; y < kGlyphSide; ++y) {
        for (int32_t x = 0; x < kGlyphSide; ++x) {
            const char c = Rows[static_cast<size_t>(y)][x];
            canvas.SetPixel(x, y, c == '#' ? clBlack : c == 'o' ? Fill : c == 'w' ? clWhite : kGlyphFace);
        }
    }
    Button.SetGlyph(glyph);
}

} // namespace qm
