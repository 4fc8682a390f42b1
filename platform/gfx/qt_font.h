// A class-library font as Qt draws and measures it, for controls that show text Qt lays out itself.
#pragma once

#include "platform/gfx/font.h"

class QFont;

namespace qm {

// The Qt font that draws and measures the font's text: its face, or the installed one standing in for it, styled.
QFont QtFontOf(const TFont& Font);

} // namespace qm
