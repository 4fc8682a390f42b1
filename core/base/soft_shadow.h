// The settings of a soft shadow drawn behind a picture or an object: the thumbnail view's and the vector objects'.
#pragma once

#include "core/base/defs.h"

#include <cstdint>

// A plain record: whoever holds one gives it its values.
struct TCVVSoftShadow
{
    bool Enabled = false;
    double Radius = 0.0;
    int32_t OffsetX = 0;
    int32_t OffsetY = 0;
    // Darkness in percent.
    int32_t Intensity = 0;
    TRGB ShadowColor{0, 0, 0};
};
