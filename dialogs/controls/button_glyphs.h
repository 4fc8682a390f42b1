// Speed-button glyphs drawn from pictures in characters, so that the dialogs' small buttons carry their faces in
// the source rather than in resource files.
#pragma once

#include "platform/base/types.h"

#include <array>

class TSpeedButton;

namespace qm {

// The rows of a 16 x 16 glyph: '.' is the face colour the button leaves out (the bottom-left pixel's), '#' the
// dark outline, 'o' the fill, 'w' white.
using TGlyphRows = std::array<const char*, 16>;

// Gives the button the glyph of Rows, its fill in Fill.
void DrawButtonGlyph(TSpeedButton& Button, const TGlyphRows& Rows, TColor Fill);

} // namespace qm
