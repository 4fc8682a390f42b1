// What a screen capture of the I/O component reads.
#pragma once

#include <cstdint>

enum TCVCSSource : uint8_t
{
    cvcsScreen,                // the whole virtual desktop
    cvcsForegroundWindow,      // the active window with its frame
    cvcsForegroundWindowClient // the active window's client area
};
