// The fixed system colour table: every run and every machine resolves system colours alike.
#include "platform/base/system_colours.h"

#include <array>

namespace {

constexpr TColor Rgb(uint32_t r, uint32_t g, uint32_t b)
{
    return static_cast<TColor>(r | (g << 8) | (b << 16));
}

// The classic light desktop theme of the era the library comes from ("Windows Classic" as shipped in
// Windows 2000): grey 3-D faces D4D0C8, navy highlight 0A246A, white windows, black text, pale yellow hints.
// Index 25 has no system colour and resolves to black.
constexpr std::array<TColor, 31> kSystemColours{
    Rgb(212, 208, 200), //  0 scroll bar
    Rgb(58, 110, 165),  //  1 desktop
    Rgb(10, 36, 106),   //  2 active caption
    Rgb(128, 128, 128), //  3 inactive caption
    Rgb(212, 208, 200), //  4 menu
    Rgb(255, 255, 255), //  5 window
    Rgb(0, 0, 0),       //  6 window frame
    Rgb(0, 0, 0),       //  7 menu text
    Rgb(0, 0, 0),       //  8 window text
    Rgb(255, 255, 255), //  9 caption text
    Rgb(212, 208, 200), // 10 active border
    Rgb(212, 208, 200), // 11 inactive border
    Rgb(128, 128, 128), // 12 application workspace
    Rgb(10, 36, 106),   // 13 highlight
    Rgb(255, 255, 255), // 14 highlight text
    Rgb(212, 208, 200), // 15 button face
    Rgb(128, 128, 128), // 16 button shadow
    Rgb(128, 128, 128), // 17 grey text
    Rgb(0, 0, 0),       // 18 button text
    Rgb(212, 208, 200), // 19 inactive caption text
    Rgb(255, 255, 255), // 20 button highlight
    Rgb(64, 64, 64),    // 21 3-D dark shadow
    Rgb(212, 208, 200), // 22 3-D light
    Rgb(0, 0, 0),       // 23 hint text
    Rgb(255, 255, 225), // 24 hint background
    Rgb(0, 0, 0),       // 25 (none)
    Rgb(0, 0, 128),     // 26 hot-tracked item
    Rgb(166, 202, 240), // 27 active caption gradient
    Rgb(192, 192, 192), // 28 inactive caption gradient
    Rgb(10, 36, 106),   // 29 menu highlight
    Rgb(212, 208, 200), // 30 menu bar
};

} // namespace

TColor GetSysColor(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(kSystemColours.size()))
        return 0;
    return kSystemColours[static_cast<size_t>(index)];
}

TColor ColorToRGB(TColor color)
{
    if (color < 0)
        return GetSysColor(color & 0xFF);
    return color;
}
