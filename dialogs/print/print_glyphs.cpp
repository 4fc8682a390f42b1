// The print tool bar's glyphs, drawn from pictures in characters.
#include "dialogs/print/print_glyphs.h"

#include "dialogs/controls/button_glyphs.h"

#include <array>
#include <string>

namespace qm::print {

namespace {

// Draws the button faces as 16 x 16 character pictures handed to DrawButtonGlyph with one fill
// colour, which stands for the letter o. The printer pictures are fixed text, while the position
// faces are worked out, so one routine serves all nine places.
constexpr TColor kPictureFill = 0x800000; // navy: the picture's place on the page
constexpr TColor kPrinterFill = 0xC0C0C0; // silver: the printer's body

} // namespace

void GivePositionGlyph(TSpeedButton& Button, int32_t Position)
{
    // A page (columns 2 .. 13, rows 1 .. 14) with a 4 x 4 block at the position's third of it.
    constexpr int32_t kBlock = 4;
    // Steps of 2 across and 3 down keep the block off the page's edge: position 5 gives left 8 and
    // top 6, so columns 8 to 11 and rows 6 to 9, and position 8 ends at column 11 and row 12.
    const int32_t left = 4 + 2 * (Position % 3);
    const int32_t top = 3 + 3 * (Position / 3);
    std::array<std::string, 16> rows;
    for (int32_t y = 0; y < 16; ++y) {
        std::string& row = rows[static_cast<size_t>(y)];
        row.assign(16, '.');
        // The test on y sits in the loop's condition, so rows 0 and 15 stay all dots.
        for (int32_t x = 2; x <= 13 && y >= 1 && y <= 14; ++x) {
            const bool edge = x == 2 || x == 13 || y == 1 || y == 14;
            const bool block = x >= left && x < left + kBlock && y >= top && y < top + kBlock;
            row[static_cast<size_t>(x)] = edge ? '#' : block ? 'o' : 'w';
        }
    }
    // The row texts belong to rows, which must live until the draw call has returned.
    TGlyphRows glyph{};
    for (size_t i = 0; i < rows.size(); ++i)
        glyph[i] = rows[i].c_str();
    DrawButtonGlyph(Button, glyph, kPictureFill);
}

void GivePrintGlyph(TSpeedButton& Button)
{
    DrawButtonGlyph(Button,
                    {"................", "....########....", "....#wwwwww#....", "....#w####w#....", "....#wwwwww#....",
                     "..############..", ".#oooooooooooo#.", ".#oooooooooooo#.", ".#oooooooo##oo#.", ".#oooooooooooo#.",
                     ".##############.", "...#wwwwwwww#...", "...#w######w#...", "...#wwwwwwww#...", "...##########...",
                     "................"},
                    kPrinterFill);
}

void GivePrintSetupGlyph(TSpeedButton& Button)
{
    // The printer takes rows 1 to 6; below it two sliders have their knobs at columns 3 and 9.
    DrawButtonGlyph(Button,
                    {"................", "...#######......", "...#wwwww#......", ".###########....", ".#ooooooooo#....",
                     ".#ooooooo#o#....", ".###########....", "................", "..###...........", "..#o#########...",
                     "..###...........", "................", "........###.....", "..#######o####..", "........###.....",
                     "................"},
                    kPrinterFill);
}

} // namespace qm::print
