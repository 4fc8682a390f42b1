// Windows that are never shown, made only for their handle: something outside the program's controls (a device's
// protocol) posts its messages to them. Each is kept until it is destroyed by its handle or its owner window goes.
#pragma once

#include "platform/base/types.h"

#include <string>

// Makes a hidden window with a caption under an owner window (0: none) and returns its handle. The window goes
// with its owner's control; without an owner it stays until destroyed.
// User-interface thread only.
HWND CreateHiddenWindow(const std::string& Caption, HWND Owner);
// Destroys a window CreateHiddenWindow made; false, leaving it alone, for any other handle.
bool DestroyHiddenWindow(HWND Window);
