// The faces of the print tool bar's buttons: the nine positions as a page with the picture's place marked, the
// printer for printing and the printer with sliders for its setup.
#pragma once

#include <cstdint>

class TSpeedButton;

namespace qm::print {

// Position: 0 .. 8, row by row from the top left.
void GivePositionGlyph(TSpeedButton& Button, int32_t Position);
void GivePrintGlyph(TSpeedButton& Button);
void GivePrintSetupGlyph(TSpeedButton& Button);

} // namespace qm::print
