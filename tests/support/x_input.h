// Input through the X server as a mouse and a window manager give it: the pointer moved and its buttons pressed
// through the server's test extension (the server sends the events to the window under the pointer), and a
// window resized by a request of another client. Qt reads what follows from the server like any other event.
#pragma once

#include <cstdint>

namespace qm::test {

// Moves the pointer to (X, Y) of the run's screen; false without a display or its test extension.
bool MoveXPointer(int32_t X, int32_t Y);
// Presses (Down) or releases a mouse button where the pointer is: 1 the left, 2 the middle, 3 the right one.
bool PressXButton(uint8_t Button, bool Down);
// Moves the pointer to (X, Y) and presses and releases Button there (1 is the left one); Clicks in a row make a
// double click.
bool ClickXPointer(int32_t X, int32_t Y, uint8_t Button = 1, int32_t Clicks = 1);
// Presses Button at (X1, Y1), moves the pointer to (X2, Y2) in a few steps and releases it there.
bool DragXPointer(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, uint8_t Button = 1);
// Gives the top-level window Window the size Width x Height, as a window manager does.
bool ResizeXWindow(uint32_t Window, int32_t Width, int32_t Height);

// Lets Qt take every event the X server sent it before the call (the input sent above and through x_keys.h among
// them) and handle what they brought, events included: a mark sent after them reaches Qt behind them. False when
// the mark does not come back within a generous bound (or there is no display).
bool XEventsTaken();
// The X server's clock in milliseconds, read from the time it stamps on a change of a window's property: the time
// that stamps the presses and releases that reached it before the call, or later. 0 without a display.
uint32_t XServerTime();

} // namespace qm::test
