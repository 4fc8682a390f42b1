// The out-of-line pixel routines: ceiling and the TColor conversions that resolve system colours.
#include "core/base/pixel_routines.h"

#include <cmath>

#include "core/base/numeric.h"
#include "platform/base/system_colours.h"

int32_t CVCeil(double x)
{
    const int32_t whole = qm::TruncToInt32(x);
    return x - std::trunc(x) > 0.0 && whole < INT32_MAX ? whole + 1 : whole;
}

TRGB TColor2TRGB(TColor color)
{
    const uint32_t rgb = static_cast<uint32_t>(ColorToRGB(color));
    return CreateRGB(static_cast<uint8_t>(rgb), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb >> 16));
}

TRGBA TColor2TRGBA(TColor color, uint8_t alpha)
{
    const TRGB c = TColor2TRGB(color);
    return CreateRGBA(c.r, c.g, c.b, alpha);
}
