// RGB to and from HSV on the 0..99 integer scale and HSL on reals.
#include "core/colour/hsv.h"

#include <algorithm>
#include <cmath>

#include "core/base/numeric.h"
#include "core/base/pixel_routines.h"

namespace {

constexpr int32_t kHsvTop = 99;

// byte * 99 / 255 and c * 255 / 99 are never exactly half-way between two integers (both divisors are odd), so
// rounding to nearest needs no tie rule and is exact in integers: (2n + d) / 2d. Scripts call these per pixel.
int32_t ByteToHsvScale(uint8_t channel)
{
    return (channel * kHsvTop * 2 + 255) / 510;
}

uint8_t HsvScaleToByte(int32_t channel)
{
    return static_cast<uint8_t>((channel * 255 * 2 + kHsvTop) / (2 * kHsvTop));
}

// One turn either way brings -360..720 into 0..360, and 360 is 0: the remainder gives the same for those and stays
// defined for every other integer.
int32_t WrapDegrees(int32_t hue)
{
    const int32_t h = hue % 360;
    return h < 0 ? h + 360 : h;
}

double ClampUnit(double v)
{
    if (!(v > 0.0)) // also NaN
        return 0.0;
    return v > 1.0 ? 1.0 : v;
}

// A hue one turn out is brought back by adding or subtracting one turn; further out, by its fractional part.
double WrapUnitHue(double hue)
{
    if (!std::isfinite(hue))
        return 0.0;
    if (hue < -1.0 || hue > 2.0)
        return hue - std::floor(hue);
    if (hue < 0.0)
        return hue + 1.0;
    if (hue > 1.0)
        return hue - 1.0;
    return hue;
}

double HueToChannel(double m1, double m2, double h)
{
    if (h < 0.0)
        h += 1.0;
    else if (h > 1.0)
        h -= 1.0;
    if (6.0 * h < 1.0)
        return m1 + (m2 - m1) * h * 6.0;
    if (2.0 * h < 1.0)
        return m2;
    if (3.0 * h < 2.0)
        return m1 + (m2 - m1) * (2.0 / 3.0 - h) * 6.0;
    return m1;
}

uint8_t UnitToByte(double channel)
{
    return blimit(qm::RoundToInt32(channel * 255.0));
}

} // namespace

void RGB2HSV(const TRGB& rgb, int32_t& hue, int32_t& saturation, int32_t& value)
{
    const int32_t r = ByteToHsvScale(rgb.r);
    const int32_t g = ByteToHsvScale(rgb.g);
    const int32_t b = ByteToHsvScale(rgb.b);
    value = std::max({r, g, b});
    const int32_t delta = value - std::min({r, g, b});
    saturation = value == 0 ? 0 : delta * kHsvTop / value;
    if (saturation == 0) {
        hue = 0;
        return;
    }
    // Ties go to red, then green.
    if (r == value)
        hue = (g - b) * 60 / delta;
    else if (g == value)
        hue = (b - r) * 60 / delta + 120;
    else
        hue = (r - g) * 60 / delta + 240;
    if (hue < 0)
        hue += 360;
}

void HSV2RGB(TRGB& rgb, int32_t hue, int32_t saturation, int32_t value)
{
    hue = WrapDegrees(hue);
    saturation = std::clamp(saturation, 0, kHsvTop);
    value = std::clamp(value, 0, kHsvTop);
    int32_t r = value;
    int32_t g = value;
    int32_t b = value;
    if (saturation != 0) {
        const int32_t f = hue % 60;
        const int32_t p = value - value * saturation / kHsvTop;
        const int32_t q = value - value * saturation * f / (60 * kHsvTop);
        const int32_t t = value - value * saturation * (60 - f) / (60 * kHsvTop);
        switch (hue / 60) {
        case 0:
            r = value;
            g = t;
            b = p;
            break;
        case 1:
            r = q;
            g = value;
            b = p;
            break;
        case 2:
            r = p;
            g = value;
            b = t;
            break;
        case 3:
            r = p;
            g = q;
            b = value;
            break;
        case 4:
            r = t;
            g = p;
            b = value;
            break;
        default:
            r = value;
            g = p;
            b = q;
            break;
        }
    }
    rgb.r = HsvScaleToByte(r);
    rgb.g = HsvScaleToByte(g);
    rgb.b = HsvScaleToByte(b);
}

void RGB2HSL(const TRGB& rgb, double& hue, double& saturation, double& luminosity)
{
    const double r = rgb.r / 255.0;
    const double g = rgb.g / 255.0;
    const double b = rgb.b / 255.0;
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    luminosity = (mx + mn) / 2.0;
    if (mx == mn) {
        saturation = 0.0;
        hue = 0.0;
        return;
    }
    saturation = luminosity < 0.5 ? (mx - mn) / (mx + mn) : (mx - mn) / (2.0 - mx - mn);
    const double d = mx - mn;
    if (r == mx)
        hue = (g - b) / d;
    else if (g == mx)
        hue = (b - r) / d + 2.0;
    else
        hue = (r - g) / d + 4.0;
    hue /= 6.0;
    if (hue < 0.0)
        hue += 1.0;
}

void HSL2RGB(TRGB& rgb, double hue, double saturation, double luminosity)
{
    hue = WrapUnitHue(hue);
    saturation = ClampUnit(saturation);
    luminosity = ClampUnit(luminosity);
    if (saturation == 0.0) {
        rgb.r = rgb.g = rgb.b = UnitToByte(luminosity);
        return;
    }
    const double m2 =
        luminosity <= 0.5 ? luminosity * (1.0 + saturation) : luminosity + saturation - luminosity * saturation;
    const double m1 = 2.0 * luminosity - m2;
    rgb.r = UnitToByte(HueToChannel(m1, m2, hue + 1.0 / 3.0));
    rgb.g = UnitToByte(HueToChannel(m1, m2, hue));
    rgb.b = UnitToByte(HueToChannel(m1, m2, hue - 1.0 / 3.0));
}
