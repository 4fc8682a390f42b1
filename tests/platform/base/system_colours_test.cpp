// The fixed system colour table and ColorToRGB.
#include "platform/base/system_colours.h"

#include <gtest/gtest.h>

namespace {

TEST(SystemColours, CodesResolveToTheClassicTheme)
{
    struct Row
    {
        TColor code;
        TColor rgb;
    };
    // Colours hold blue, green and red from the high byte down, so 0x6A240A is red 0x0A, green
    // 0x24 and blue 0x6A, a dark blue.
    const Row rows[] = {
        {clBtnFace, 0xC8D0D4},    {clHighlight, 0x6A240A}, {clHighlightText, 0xFFFFFF}, {clInfoBk, 0xE1FFFF},
        {cl3DDkShadow, 0x404040}, {clBtnShadow, 0x808080}, {clMenuBar, 0xC8D0D4},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ColorToRGB(row.code), row.rgb) << std::hex << row.code;
}

TEST(SystemColours, PlainColoursPassUnchanged)
{
    EXPECT_EQ(ColorToRGB(0x123456), 0x123456);
    EXPECT_EQ(ColorToRGB(0x1FFFFFFF), 0x1FFFFFFF);
    // An index outside the table, negative or 31, is answered with 0, which is also the value of
    // black.
    EXPECT_EQ(GetSysColor(-1), 0);
    EXPECT_EQ(GetSysColor(31), 0);
}

} // namespace
