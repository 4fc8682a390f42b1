// The CMYK conversions of the I/O unit: through the CMYK profile pair of colour management, else the formulas.
#include "core/colour/cmyk.h"

#include <algorithm>

#include "core/colour/cmyk_profile.h"

namespace qm {

// Converts single colours between CMYK and RGB, trying the profile function in the hook table
// first and using the integer formulas when the entry is null or returns false.
constinit CMYKProfileHooks gCMYKProfileHooks{&ProfileCMYKToRGB, &ProfileRGBToCMYK};

TRGB PlainCMYKToRGB(const TCMYK& cmyk)
{
    const auto scale = [k = uint32_t{cmyk.k}](uint8_t v) { return static_cast<uint8_t>(v * k / 255u); };
    return TRGB{scale(cmyk.y), scale(cmyk.m), scale(cmyk.c)};
}

TCMYK PlainRGBToCMYK(const TRGB& rgb)
{
    // The floor of 1 keeps black from dividing by zero. Red 200, green 100, blue 50 give k = 200
    // and inks 255, 127, 63; truncation makes the way back 200, 99, 49.
    const uint32_t k = std::max<uint32_t>({rgb.r, rgb.g, rgb.b, 1u});
    const auto scale = [k](uint8_t v) { return static_cast<uint8_t>(v * 255u / k); };
    return TCMYK{scale(rgb.r), scale(rgb.g), scale(rgb.b), static_cast<uint8_t>(k)};
}

} // namespace qm

TRGB CVCMYK2RGB(const TCMYK& cmyk)
{
    TRGB rgb;
    if (qm::gCMYKProfileHooks.CMYKToRGB != nullptr && qm::gCMYKProfileHooks.CMYKToRGB(cmyk, rgb))
        return rgb;
    return qm::PlainCMYKToRGB(cmyk);
}

TCMYK CVRGB2CMYK(const TRGB& rgb)
{
    TCMYK cmyk;
    if (qm::gCMYKProfileHooks.RGBToCMYK != nullptr && qm::gCMYKProfileHooks.RGBToCMYK(rgb, cmyk))
        return cmyk;
    return qm::PlainRGBToCMYK(rgb);
}
