// The windows that exist, for code that must visit every one of them (disabling the program's windows).
#pragma once

#include "platform/base/types.h"

#include <vector>

// The handles of every window that exists, oldest first.
std::vector<HWND> WindowHandles();
