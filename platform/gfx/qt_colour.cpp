// Class-library colours as Qt colours and as stored pixels.
#include "platform/gfx/qt_colour.h"

#include "platform/base/system_colours.h"

#include <QColor>

// Both functions split the value ColorToRGB returns the same way: red in the low byte, green in
// the next, blue in the third, so a resolved 0x0000FF gives red 255.
QColor qm::QtColorOf(TColor Color)
{
    const auto rgb = static_cast<uint32_t>(ColorToRGB(Color));
    return QColor(static_cast<int>(rgb & 0xFFu), static_cast<int>((rgb >> 8) & 0xFFu),
                  static_cast<int>((rgb >> 16) & 0xFFu));
}

TRGBQuad qm::QuadOf(TColor Color)
{
    const auto rgb = static_cast<uint32_t>(ColorToRGB(Color));
    return {static_cast<uint8_t>((rgb >> 16) & 0xFFu), static_cast<uint8_t>((rgb >> 8) & 0xFFu),
            static_cast<uint8_t>(rgb & 0xFFu), 0};
}
