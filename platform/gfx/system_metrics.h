// Questions about the screen, the session and the mouse buttons, under the system's names, with test settings.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <optional>

inline constexpr int32_t SM_CXSCREEN = 0;
inline constexpr int32_t SM_CYSCREEN = 1;
inline constexpr int32_t SM_CXVSCROLL = 2;
inline constexpr int32_t SM_CYHSCROLL = 3;
inline constexpr int32_t SM_CXBORDER = 5;
inline constexpr int32_t SM_CYBORDER = 6;
inline constexpr int32_t SM_SWAPBUTTON = 23;
inline constexpr int32_t SM_CXEDGE = 45;
inline constexpr int32_t SM_CYEDGE = 46;
inline constexpr int32_t SM_REMOTESESSION = 0x1000;

// The screen size of the primary screen (0 without one), whether the mouse buttons are swapped and whether the
// program runs in a remote session (both 0 unless set); the window parts, the same on every machine: scroll bars
// 17 pixels, borders 1, 3D edges 2; 0 for any other index.
int32_t GetSystemMetrics(int32_t Index);

inline constexpr int32_t VK_LBUTTON = 0x01;
inline constexpr int32_t VK_RBUTTON = 0x02;
inline constexpr int32_t VK_MBUTTON = 0x04;

// The high bit (the result negative) when the physical mouse button is down now; 0 when it is up and for keys.
int16_t GetAsyncKeyState(int32_t Key);

namespace qm {

// The primary screen's work area in screen coordinates: the screen less what the desktop keeps for itself
// (panels, docks); empty without a screen. A test's screen size or work area stands in for the display's.
TRect WorkArea();

// Physical mouse buttons, as a mask.
inline constexpr uint32_t kLeftButton = 1;
inline constexpr uint32_t kRightButton = 2;
inline constexpr uint32_t kMiddleButton = 4;

// The screen's logical pixels per inch: the display's (96 when there is none, as on the offscreen platform), or
// what a test set; empty asks the display again.
int32_t ScreenPixelsPerInch();
void SetScreenPixelsPerInch(std::optional<int32_t> PixelsPerInch);

// Settings for tests. An empty screen size or button mask asks the display again.
void SetScreenSize(std::optional<TSize> Size);
void SetWorkArea(std::optional<TRect> Area);
void SetRemoteSession(bool Remote);
void SetMouseButtonsSwapped(bool Swapped);
void SetMouseButtonsDown(std::optional<uint32_t> Buttons);

} // namespace qm
