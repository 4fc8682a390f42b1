// The view unit's start-up values: the screen's depth, session and resolution, the system's edge, border and
// scroll-bar sizes, the pixel grid's pen and zoom threshold; and the unit's start-up and shut-down.
#pragma once

#include "platform/gfx/pen_brush.h"

#include <cstdint>

namespace qm {

struct TViewUnitValues
{
    int32_t ScreenBitsPerPixel = 0;
    bool RemoteSession = false;
    int32_t ScreenPixelsPerInchX = 0;
    int32_t ScreenPixelsPerInchY = 0;
    int32_t EdgeX = 0;         // SM_CXEDGE
    int32_t EdgeY = 0;         // SM_CYEDGE
    int32_t BorderX = 0;       // SM_CXBORDER
    int32_t BorderY = 0;       // SM_CYBORDER
    int32_t HScrollHeight = 0; // SM_CYHSCROLL
    int32_t VScrollWidth = 0;  // SM_CXVSCROLL
    // The smallest zoom at which the pixel grid is drawn.
    int32_t GridMinZoom = 0;
    // Whether the gradient fill was loaded (never here: it needs no library).
    bool GradientLoaded = false;
};

// The values taken at start-up (zero before it and after shut-down).
const TViewUnitValues& ViewUnit();
// For tests: the screen depth and remote-session flag the view paints for, as if start-up had found them.
void SetViewUnitScreen(int32_t BitsPerPixel, bool Remote);
// The pen the pixel grid is drawn with (inverting, solid, one pixel); nullptr outside start-up and shut-down.
TPen* GridPen();

} // namespace qm

void CVInitialize_corvaneview();
void CVFinalize_corvaneview();
