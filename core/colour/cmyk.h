// CMYK to RGB and back: through the CMYK colour profile when colour management provides it, else plain formulas.
#pragma once

#include "core/base/defs.h"

// Returns the colour to show for one CMYK pixel (bytes stored inverted: 255 is no ink). Never fails.
TRGB CVCMYK2RGB(const TCMYK& cmyk);

// Returns the CMYK pixel for a colour. Never fails.
TCMYK CVRGB2CMYK(const TRGB& rgb);

namespace qm {

// Conversions through the CMYK profile, filled from colour management (core/colour/cmyk_profile.h): a function
// returns false when profile conversion is off (cvgUseCMYKProfile) or the profile cannot be loaded, and an
// empty entry means no profile, so the plain formulas below run.
struct CMYKProfileHooks
{
    bool (*CMYKToRGB)(const TCMYK& cmyk, TRGB& rgb) = nullptr;
    bool (*RGBToCMYK)(const TRGB& rgb, TCMYK& cmyk) = nullptr;
};

extern constinit CMYKProfileHooks gCMYKProfileHooks;

// The plain formulas: red = c * k / 255 ...; and k = max(r, g, b) (1 for black), c = r * 255 div k ...
TRGB PlainCMYKToRGB(const TCMYK& cmyk);
TCMYK PlainRGBToCMYK(const TRGB& rgb);

} // namespace qm
