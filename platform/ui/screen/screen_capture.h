// Reading the screen: the virtual desktop's extent, the active window with its rectangles, the pixels of an area,
// and a cursor's picture drawn over them. What is read comes from a source that tests may replace.
#pragma once

#include "platform/base/types.h"
#include "platform/ui/screen/screen.h"

#include <cstdint>
#include <vector>

namespace qm {

// A window a capture can read: the program's own window by its handle, or one the window system names. 0 is none.
using TCaptureWindow = uint64_t;

// Pixels of a captured area: 24 bits a pixel in blue, green, red order, rows top first and unpadded.
struct TScreenPixels
{
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint8_t> Bgr;

    uint8_t* Row(int32_t Y) { return Bgr.data() + static_cast<size_t>(Y) * static_cast<size_t>(Width) * 3; }
    // Width x Height pixels, all black; false, and no pixels, for an area larger than any desktop or than memory
    // holds.
    bool Allocate(int32_t AWidth, int32_t AHeight);
};

// What a capture asks of the window system. Rectangles are in screen coordinates, the virtual desktop's included
// (a monitor left of or above the primary one has negative ones).
class TScreenCaptureSource
{
public:
    virtual ~TScreenCaptureSource() = default;
    // The bounds of every monitor together.
    virtual TRect VirtualScreen() = 0;
    // The active window: the window system's, where it tells, else the program's own active window; 0 when none.
    virtual TCaptureWindow ForegroundWindow() = 0;
    // The window's outer rectangle, and its client area; false when the window is gone.
    virtual bool WindowRect(TCaptureWindow Window, TRect& Rect) = 0;
    virtual bool ClientRect(TCaptureWindow Window, TRect& Rect) = 0;
    virtual bool IsMaximized(TCaptureWindow Window) = 0;
    // The pixels of Area: relative to Window's outer top-left corner, or in screen coordinates for 0. Pixels off
    // the screen read black. False when the window is gone or the screen cannot be read.
    virtual bool ReadPixels(TCaptureWindow Window, const TRect& Area, TScreenPixels& Pixels) = 0;
};

// The source captures read from: the window system's, or the one a test put in place.
TScreenCaptureSource& ScreenCaptureSource();
// Puts a source in place for the captures that follow; nullptr gives the window system's back. The caller keeps it
// alive while it is in place.
void SetScreenCaptureSource(TScreenCaptureSource* Source);

// Draws a cursor as the window system would, with its top-left corner at (X, Y): AND 0 pixels take the XOR plane's
// black or white, AND 1 pixels keep the screen or invert it. What falls outside the pixels is left out.
void DrawCursorPicture(const TCursorPicture& Cursor, int32_t X, int32_t Y, TScreenPixels& Pixels);

} // namespace qm
