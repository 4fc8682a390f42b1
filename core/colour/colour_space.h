// Single-colour conversions between TRGB and CIE L*a*b* (sRGB, D65) and full-range YCbCr.
#pragma once

#include <cstdint>

#include "core/base/defs.h"

// sRGB to L*a*b*: l holds L* x 2.5 (white gives 250), a and b hold a* and b* truncated.
TCIELab CVRGB2CIELAB(TRGB Color) noexcept;

// L*a*b* to sRGB: reads L* as l x 100 / 255, so a colour taken to TCIELab and back comes out a little darker.
TRGB CVCIELAB2RGB(TCIELab Lab) noexcept;

// The JFIF transform; Y, Cb and Cr come out in 0..255.
void CVRGB2YCbCr(TRGB Color, int32_t& Y, int32_t& Cb, int32_t& Cr) noexcept;

// The inverse JFIF transform; any Y, Cb, Cr are accepted and each channel is clamped to 0..255.
void CVYCbCr2RGB(TRGB& Color, int32_t Y, int32_t Cb, int32_t Cr) noexcept;
