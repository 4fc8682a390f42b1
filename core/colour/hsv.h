// Conversions of one colour between RGB and the HSV (integer) and HSL (real) colour models.
#pragma once

#include <cstdint>

#include "core/base/defs.h"

// Hue 0..359 in whole degrees, saturation and value 0..99.
void RGB2HSV(const TRGB& rgb, int32_t& hue, int32_t& saturation, int32_t& value);

// Any hue is taken modulo 360 (so -30 is 330 and 720 is 0); saturation and value are clamped to 0..99.
void HSV2RGB(TRGB& rgb, int32_t hue, int32_t saturation, int32_t value);

// Hue in [0, 1), saturation and luminosity in [0, 1].
void RGB2HSL(const TRGB& rgb, double& hue, double& saturation, double& luminosity);

// A hue in [-1, 2] is brought into [0, 1] by one turn, one further out by its fractional part, a hue that is not
// finite counts as 0; saturation and luminosity are clamped to [0, 1], NaN counting as 0.
void HSL2RGB(TRGB& rgb, double hue, double saturation, double luminosity);
