// Single-colour conversions between TRGB and CIE L*a*b* (sRGB, D65) and full-range YCbCr.
#include "core/colour/colour_space.h"

#include "core/base/numeric.h"
#include "core/base/pixel_routines.h"

namespace {

// The CIE constants of the forward direction.
constexpr double kEpsilon = 0.008856;
constexpr double kKappa = 903.3;
constexpr double kSlope = 7.787;
constexpr double kOffset = 16.0 / 116.0;

// White point: Z differs in its fifth decimal between the two directions, and stored pictures depend on both.
constexpr double kWhiteX = 0.95047;
constexpr double kWhiteZToLab = 1.088883;
constexpr double kWhiteZFromLab = 1.08883;

// L* per unit of the stored l when reading (100 / 255); writing stores L* x 2.5.
constexpr double kLFromByte = 0.39215686275;
constexpr double kLToByte = 2.5;

double LinearFromSrgb(double c)
{
    return c <= 0.03928 ? c / 12.92 : CVPower2((c + 0.055) / 1.055, 2.4);
}

double SrgbFromLinear(double c)
{
    return c > 0.0031308 ? 1.055 * CVPower2(c, 0.41666666667) - 0.055 : 12.92 * c;
}

double LabF(double t)
{
    return t > kEpsilon ? CVPower2(t, 1.0 / 3.0) : kSlope * t + kOffset;
}

double LabFInverse(double f)
{
    const double cube = CVPower2(f, 3.0);
    return cube > kEpsilon ? cube : (f - 0.13793103448) / kSlope;
}

// A trunc result stored in a byte keeps its low eight bits (two's complement for the signed channels).
uint8_t LowByte(double x)
{
    return static_cast<uint8_t>(static_cast<uint32_t>(qm::TruncToInt32(x)));
}

// blimit(trunc(x)) for any double: trunc cannot overflow because the clamp is taken first.
uint8_t ClampTrunc(double x)
{
    if (x <= 0.0)
        return 0;
    if (x >= 255.0)
        return 255;
    return static_cast<uint8_t>(x);
}

// blimit of the nearest integer to c x 255, halves to even.
uint8_t ClampRound255(double c)
{
    return blimit(qm::RoundToInt32(c * 255.0));
}

} // namespace

TCIELab CVRGB2CIELAB(TRGB Color) noexcept
{
    const double r = LinearFromSrgb(Color.r / 255.0);
    const double g = LinearFromSrgb(Color.g / 255.0);
    const double b = LinearFromSrgb(Color.b / 255.0);

    const double x = (0.412453 * r + 0.35758 * g + 0.180423 * b) / kWhiteX;
    const double y = (0.212671 * r + 0.71516 * g + 0.072169 * b) / 1.0;
    const double z = (0.019334 * r + 0.119193 * g + 0.950227 * b) / kWhiteZToLab;

    const double fx = LabF(x);
    const double fy = LabF(y);
    const double fz = LabF(z);

    const double lightness = y > kEpsilon ? 116.0 * fy - 16.0 : kKappa * y;
    TCIELab lab;
    lab.l = LowByte(lightness * kLToByte);
    lab.a = static_cast<int8_t>(LowByte(500.0 * (fx - fy)));
    lab.b = static_cast<int8_t>(LowByte(200.0 * (fy - fz)));
    return lab;
}

TRGB CVCIELAB2RGB(TCIELab Lab) noexcept
{
    const double fy = (Lab.l * kLFromByte + 16.0) / 116.0;
    const double fx = Lab.a / 500.0 + fy;
    const double fz = fy - Lab.b / 200.0;

    const double x = LabFInverse(fx) * kWhiteX;
    const double y = LabFInverse(fy);
    const double z = LabFInverse(fz) * kWhiteZFromLab;

    const double r = 3.2406 * x - 1.5372 * y - 0.4986 * z;
    const double g = -0.9689 * x + 1.8758 * y + 0.0415 * z;
    const double b = 0.0557 * x - 0.204 * y + 1.057 * z;

    TRGB rgb;
    rgb.r = ClampRound255(SrgbFromLinear(r));
    rgb.g = ClampRound255(SrgbFromLinear(g));
    rgb.b = ClampRound255(SrgbFromLinear(b));
    return rgb;
}

void CVRGB2YCbCr(TRGB Color, int32_t& Y, int32_t& Cb, int32_t& Cr) noexcept
{
    const double r = Color.r;
    const double g = Color.g;
    const double b = Color.b;
    Y = ClampTrunc(0.299 * r + 0.587 * g + 0.114 * b);
    Cb = ClampTrunc(-0.16874 * r - 0.33126 * g + 0.5 * b + 128.0);
    Cr = ClampTrunc(0.5 * r - 0.41869 * g - 0.08131 * b + 128.0);
}

void CVYCbCr2RGB(TRGB& Color, int32_t Y, int32_t Cb, int32_t Cr) noexcept
{
    // In double from the start: Cr - 128 overflows 32 bits for the extreme inputs.
    const double y = Y;
    const double cb = static_cast<double>(Cb) - 128.0;
    const double cr = static_cast<double>(Cr) - 128.0;
    Color.r = ClampTrunc(y + 1.402 * cr);
    Color.g = ClampTrunc(y - 0.34414 * cb - 0.71414 * cr);
    Color.b = ClampTrunc(y + 1.772 * cb);
}
