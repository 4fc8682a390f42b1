// The view cursors' pictures, drawn in code on a 32 x 32 grid: black strokes with a white outline around them.
#include "view/picture/cursors.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Draws small monochrome cursors in code and hands them out by name. A lookup finds the name in a
// table, runs its drawing function on a blank grid of ink bits, then turns the grid into the AND
// and XOR planes a cursor is made from. The table is built once, on first use, and shared
// afterwards, while every lookup draws on a grid of its own. The installer at the end repeats this
// for each view cursor id.
constexpr int kSize = 32;

// A cursor picture being drawn: the strokes, then a one-pixel outline around them.
class TCursorArt
{
public:
    // Dots off the grid are dropped, so shapes may run over an edge. Without the test, x = 32
    // would land on the first pixel of the next row.
    void Dot(int x, int y)
    {
        if (x >= 0 && y >= 0 && x < kSize && y < kSize)
            FInk[static_cast<size_t>(y * kSize + x)] = true;
    }

    // Integer Bresenham line with both ends drawn; equal ends give a single dot. Line(0, 0, 2, 1)
    // sets (0, 0), (1, 1) and (2, 1).
    void Line(int x0, int y0, int x1, int y1)
    {
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int error = dx + dy;
        for (;;) {
            Dot(x0, y0);
            if (x0 == x1 && y0 == y1)
                return;
            // Both tests below use this one value, taken before error changes, so a single pass
            // can step in x and y together and move diagonally.
            const int e2 = 2 * error;
            if (e2 >= dy) {
                error += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                error += dx;
                y0 += sy;
            }
        }
    }

    void Box(int x0, int y0, int x1, int y1)
    {
        Line(x0, y0, x1, y0);
        Line(x1, y0, x1, y1);
        Line(x1, y1, x0, y1);
        Line(x0, y1, x0, y0);
    }

    void Circle(int cx, int cy, int r) { Degrees(cx, cy, r, 0, 359, 1); }

    // An arc of a circle from one angle to another (degrees, counter-clockwise on the screen).
    void Arc(int cx, int cy, int r, int from, int to) { Degrees(cx, cy, r, from, to, -1); }

    // A line with an arrow head at (x1, y1).
    void Arrow(int x0, int y0, int x1, int y1)
    {
        Line(x0, y0, x1, y1);
        const double angle = std::atan2(y1 - y0, x1 - x0);
        // The barbs turn 2.5 radians (about 143 degrees) from the arrow's direction, so they point
        // backwards. An arrow to the right ending at (28, 15) gets barbs to (25, 17) and (25, 13).
        for (const double side : {2.5, -2.5}) {
            const double a = angle + side;
            Line(x1, y1, x1 + static_cast<int>(std::lround(4 * std::cos(a))),
                 y1 + static_cast<int>(std::lround(4 * std::sin(a))));
        }
    }

    void DoubleArrow(int x0, int y0, int x1, int y1)
    {
        Arrow(x0, y0, x1, y1);
        Arrow(x1, y1, x0, y0);
    }

    void Plus(int cx, int cy)
    {
        Line(cx - 2, cy, cx + 2, cy);
        Line(cx, cy - 2, cx, cy + 2);
    }

    void Minus(int cx, int cy) { Line(cx - 2, cy, cx + 2, cy); }

    // The two planes, rows padded to 16 bits: ink is black (AND 0, XOR 0), its outline white (AND 0, XOR 1),
    // the rest leaves the screen (AND 1, XOR 0).
    HCURSOR Make(int hotX, int hotY) const
    {
        // Each plane takes 128 bytes, four to a row, and starts out fully transparent; only ink
        // and outline pixels are changed below.
        std::vector<uint8_t> andPlane(kSize * kSize / 8, 0xFF), xorPlane(kSize * kSize / 8, 0);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const bool ink = Ink(x, y);
                // Only the four direct neighbours count, so the outline does not fill in
                // diagonally. Ink on the grid's edge has no outline on the outer side.
                const bool outline = !ink && (Ink(x - 1, y) || Ink(x + 1, y) || Ink(x, y - 1) || Ink(x, y + 1));
                if (!ink && !outline)
                    continue;
                // The leftmost pixel of a byte is its highest bit: (10, 2) is byte 9, mask 0x20.
                const size_t at = static_cast<size_t>(y * (kSize / 8) + x / 8);
                const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
                andPlane[at] = static_cast<uint8_t>(andPlane[at] & ~bit);
                if (outline)
                    xorPlane[at] = static_cast<uint8_t>(xorPlane[at] | bit);
            }
        return CreateCursor(hotX, hotY, kSize, kSize, andPlane.data(), xorPlane.data());
    }

private:
    // A dot for each whole degree from From to To on the circle about (cx, cy); YSign -1 turns the angles
    // counter-clockwise on the screen, whose rows run down.
    void Degrees(int cx, int cy, int r, int from, int to, int ySign)
    {
        // Both end angles are included. One-degree steps leave no gaps at the radii used here: at
        // radius 10 a step moves less than a fifth of a pixel.
        for (int step = from; step <= to; ++step) {
            const double a = step * 3.14159265358979323846 / 180.0;
            Dot(cx + static_cast<int>(std::lround(r * std::cos(a))),
                cy + ySign * static_cast<int>(std::lround(r * std::sin(a))));
        }
    }

    // Positions off the grid read as empty, which lets Make ask for the neighbours of edge pixels.
    bool Ink(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < kSize && y < kSize && FInk[static_cast<size_t>(y * kSize + x)];
    }

    // Row by row, bit y * 32 + x, all clear at first. Strokes only ever set bits, so their order
    // does not matter.
    std::bitset<kSize * kSize> FInk;
};

// A thin cross-hair about (15, 15) with a gap of Gap pixels around the centre.
void CrossHair(TCursorArt& art, int gap)
{
    // Each arm includes its inner end: a gap of 3 stops the arms at 12 and 18, and a gap of 0
    // makes all four meet at (15, 15).
    art.Line(15, 3, 15, 15 - gap);
    art.Line(15, 15 + gap, 15, 27);
    art.Line(3, 15, 15 - gap, 15);
    art.Line(15 + gap, 15, 27, 15);
}

// A magnifier lens with its handle; the hot spot is the lens's centre (11, 11).
void Magnifier(TCursorArt& art)
{
    art.Circle(11, 11, 8);
    art.Line(17, 17, 26, 26);
    // A second line one pixel to the right makes the handle thicker.
    art.Line(18, 17, 27, 26);
}

// A grip cursor numbered Index (0 .. 12): a double arrow in one of four directions with a mark telling the
// numbered cursors apart.
void GripCursor(TCursorArt& art, int index)
{
    // The remainder picks the direction and the quotient the mark: index 6 is a horizontal arrow
    // with a box, index 12 a diagonal one with a small filled square.
    switch (index % 4) {
    case 0:
        art.DoubleArrow(6, 6, 25, 25);
        break;
    case 1:
        art.DoubleArrow(25, 6, 6, 25);
        break;
    case 2:
        art.DoubleArrow(4, 15, 27, 15);
        break;
    default:
        art.DoubleArrow(15, 4, 15, 27);
        break;
    }
    switch (index / 4) {
    case 1:
        art.Box(23, 2, 29, 8);
        break;
    case 2:
        art.Circle(26, 5, 3);
        break;
    case 3:
        art.Box(25, 4, 27, 6);
        art.Dot(26, 5);
        break;
    default:
        break;
    }
}

// A rotation arrow: a quarter circle turning about the corner the cursor stands for (0 top-left .. 3 bottom-left).
void RotationCursor(TCursorArt& art, int corner)
{
    // The arc spans 160 degrees, from 10 to 170 for corner 0. Corner 3 runs past 360, which sine
    // and cosine take in their stride.
    const int from = 90 * corner + 10;
    art.Arc(15, 15, 10, from, from + 160);
    const double end = (from + 160) * 3.14159265358979323846 / 180.0;
    const int ex = 15 + static_cast<int>(std::lround(10 * std::cos(end)));
    const int ey = 15 - static_cast<int>(std::lround(10 * std::sin(end)));
    // The head follows the circle's tangent at the arc's end, from a point about three pixels
    // back. For corner 0 the arrow goes from (6, 10) to (5, 13).
    const double tangent = (from + 160 + 90) * 3.14159265358979323846 / 180.0;
    art.Arrow(ex - static_cast<int>(std::lround(3 * std::cos(tangent))),
              ey + static_cast<int>(std::lround(3 * std::sin(tangent))), ex, ey);
    art.Plus(15, 15);
}

// Name is a view that copies nothing, so it must refer to text that outlives the table, as the
// literals here do.
struct TCursorPictureMaker
{
    std::string_view Name;
    int HotX;
    int HotY;
    std::function<void(TCursorArt&)> Draw;
};

const std::vector<TCursorPictureMaker>& Pictures()
{
    static const std::vector<TCursorPictureMaker> pictures = [] {
        std::vector<TCursorPictureMaker> p{
            {"ZOOMMENO", 11, 11,
             [](TCursorArt& a) {
                 Magnifier(a);
                 a.Minus(11, 11);
             }},
            {"ZOOMPIU", 11, 11,
             [](TCursorArt& a) {
                 Magnifier(a);
                 a.Plus(11, 11);
             }},
            {"CROCE", 15, 15, [](TCursorArt& a) { CrossHair(a, 0); }},
            {"GOMMA", 6, 26,
             [](TCursorArt& a) {
                 a.Line(3, 22, 13, 12);
                 a.Line(13, 12, 21, 20);
                 a.Line(21, 20, 11, 30);
                 a.Line(11, 30, 3, 22);
                 a.Line(8, 17, 16, 25);
             }},
            {"MANO", 15, 15,
             [](TCursorArt& a) {
                 a.Box(8, 14, 24, 28);
                 // The finger boxes are four pixels wide, side by side, with tops at rows 4, 5, 6
                 // and 4; all end on the palm's top edge.
                 for (int f = 0; f < 4; ++f)
                     a.Box(8 + 4 * f, 4 + (f % 3), 11 + 4 * f, 14);
             }},
            {"PENNA", 2, 29,
             [](TCursorArt& a) {
                 // Both slanted strokes start at the tip, which is also the hot spot.
                 a.Line(2, 29, 6, 21);
                 a.Line(2, 29, 10, 25);
                 a.Line(6, 21, 24, 3);
                 a.Line(10, 25, 28, 7);
                 a.Line(24, 3, 28, 7);
             }},
            {"CROCE1", 15, 15,
             [](TCursorArt& a) {
                 CrossHair(a, 3);
                 a.Dot(15, 15);
             }},
            {"CROCE3", 15, 15, [](TCursorArt& a) { CrossHair(a, 2); }},
            {"MOVE2", 15, 15, [](TCursorArt& a) { a.DoubleArrow(25, 6, 6, 25); }},
            {"MOVEY", 15, 15, [](TCursorArt& a) { a.DoubleArrow(15, 3, 15, 28); }},
            {"MOVE1", 15, 15, [](TCursorArt& a) { a.DoubleArrow(6, 6, 25, 25); }},
            {"MOVEX", 15, 15, [](TCursorArt& a) { a.DoubleArrow(3, 15, 28, 15); }},
            {"MOVE", 15, 15,
             [](TCursorArt& a) {
                 a.DoubleArrow(15, 3, 15, 28);
                 a.DoubleArrow(3, 15, 28, 15);
             }},
            {"CROCE3+", 15, 15,
             [](TCursorArt& a) {
                 CrossHair(a, 2);
                 a.Plus(24, 24);
             }},
            {"CROCE3-", 15, 15,
             [](TCursorArt& a) {
                 CrossHair(a, 2);
                 a.Minus(24, 24);
             }},
            {"CROCE2", 15, 15,
             [](TCursorArt& a) {
                 // The arms stop at 11 and 19, leaving one clear pixel on each side of the box for
                 // the white outline.
                 CrossHair(a, 4);
                 a.Box(13, 13, 17, 17);
             }},
            {"CROCE2+", 15, 15,
             [](TCursorArt& a) {
                 CrossHair(a, 4);
                 a.Box(13, 13, 17, 17);
                 a.Plus(24, 24);
             }},
            {"CROCE2-", 15, 15,
             [](TCursorArt& a) {
                 CrossHair(a, 4);
                 a.Box(13, 13, 17, 17);
                 a.Minus(24, 24);
             }},
        };
        // The position in this list, not the number in the name, selects the picture: "1804" is
        // absent, so "1805" has index 9.
        const std::array<std::string_view, 13> numbered{"1795", "1796", "1797", "1798", "1799", "1800", "1801",
                                                        "1802", "1803", "1805", "1806", "1807", "1808"};
        // The index is captured by value because the drawing runs long after this loop has ended.
        for (int i = 0; i < 13; ++i)
            p.push_back({numbered[static_cast<size_t>(i)], 15, 15, [i](TCursorArt& a) { GripCursor(a, i); }});
        const std::array<std::string_view, 4> rotations{"ROT1", "ROT2", "ROT3", "ROT4"};
        for (int i = 0; i < 4; ++i)
            p.push_back({rotations[static_cast<size_t>(i)], 15, 15, [i](TCursorArt& a) { RotationCursor(a, i); }});
        return p;
    }();
    return pictures;
}

} // namespace

HCURSOR CVLoadCursor(std::string_view Name)
{
    for (const TCursorPictureMaker& picture : Pictures()) {
        if (picture.Name != Name)
            continue;
        TCursorArt art;
        picture.Draw(art);
        return art.Make(picture.HotX, picture.HotY);
    }
    return 0;
}

void CVLoadViewCursors()
{
    // The position in CVCursorNames fixes the id: entry 7, "CROCE3", goes under 1785, the default
    // cursor. Reordering the names would change what each id shows.
    for (int32_t i = 0; i < kViewCursorCount; ++i)
        Screen()->SetCursors(static_cast<TCursor>(kFirstViewCursor + i),
                             CVLoadCursor(CVCursorNames[static_cast<size_t>(i)]));
}
