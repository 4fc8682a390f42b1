// Key presses and the pointer sent through the X server's test extension, as a keyboard and a mouse send them: the
// server delivers keys to the window that has the input focus and the pointer's motion and buttons to the window
// under it (or the one that grabbed it), and Qt reads them from the server like any other input.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace qm::test {

// The keysyms the tests press.
inline constexpr uint32_t kXKeyReturn = 0xFF0D;
inline constexpr uint32_t kXKeyEscape = 0xFF1B;
inline constexpr uint32_t kXKeyControl = 0xFFE3; // Control_L
inline constexpr uint32_t kXKeyShift = 0xFFE1;   // Shift_L
inline constexpr uint32_t kXKeyAlt = 0xFFE9;     // Alt_L
inline constexpr uint32_t kXKeyLeft = 0xFF51;
inline constexpr uint32_t kXKeyUp = 0xFF52;
inline constexpr uint32_t kXKeyRight = 0xFF53;
inline constexpr uint32_t kXKeyDown = 0xFF54;
inline constexpr uint32_t kXKeyPageUp = 0xFF55;
inline constexpr uint32_t kXKeyPageDown = 0xFF56;
inline constexpr uint32_t kXKeyTab = 0xFF09;
inline constexpr uint32_t kXKeyBackSpace = 0xFF08;
inline constexpr uint32_t kXKeyEnd = 0xFF57;

// Presses and releases the key the run's display maps KeySym to, with the keys of Held (modifiers such as
// kXKeyControl) held down around it; false when there is no display, no test extension or no such key.
bool PressXKey(uint32_t KeySym, std::initializer_list<uint32_t> Held = {});
// Types Text key by key, each character the key of the keysym of its own code: lower-case letters, digits and the
// marks typed without Shift ("." and "/"); false at the first that cannot be typed.
bool TypeXText(std::string_view Text);

} // namespace qm::test
