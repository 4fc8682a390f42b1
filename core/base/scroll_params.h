// How a picture view reacts to its scroll bars and to the mouse wheel: plain parameter objects its owner reads.
#pragma once

#include "platform/base/types.h"

#include <cstdint>

enum TCVMouseWheelParamsAction : uint8_t
{
    cvmwNone,    // the wheel is not handled
    cvmwVScroll, // the wheel scrolls
    cvmwZoom,    // the wheel zooms
};

enum TCVMouseWheelParamsVariation : uint8_t
{
    cvmwAbsolute,
    cvmwPercentage,
};

enum TCVMouseWheelParamsZoomPosition : uint8_t
{
    cvmwCenter, // zoom about the centre of the view
    cvmwMouse,  // zoom about the mouse position
};

// One scroll bar of a view. The fields are read at each scroll message; nothing checks or reports a change.
class TCVScrollBarParams : public TObject
{
public:
    // Image pixels per line scroll; -1 is one image pixel.
    int32_t LineStep = -1;
    // Image pixels per page scroll; -1 is one client page in the bar's direction.
    int32_t PageStep = -1;
    // false: dragging the thumb scrolls only when it is released.
    bool Tracking = true;
};

// The mouse wheel of a view. Value is the step per notch: image pixels or percent of the client extent when
// scrolling, zoom points or percent of the current zoom when zooming, as Variation says.
class TCVMouseWheelParams : public TObject
{
public:
    bool InvertWheel = false;
    TCVMouseWheelParamsAction Action = cvmwZoom;
    TCVMouseWheelParamsVariation Variation = cvmwPercentage;
    int32_t Value = 8;
    TCVMouseWheelParamsZoomPosition ZoomPosition = cvmwCenter;
};
