// Regions as the system's drawing builds them: sets of whole pixels kept as spans per row, right and bottom edges
// exclusive, no smoothing. Rectangles, rounded rectangles and polygons combine by union, intersection, exclusive
// or and difference, and a region can limit a canvas's copies (SelectClipRgn in platform/gfx/canvas.h).
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <vector>

// Polygon fill modes and region combinations, under the system's names and values.
inline constexpr int32_t ALTERNATE = 1;
inline constexpr int32_t WINDING = 2;
inline constexpr int32_t RGN_AND = 1;
inline constexpr int32_t RGN_OR = 2;
inline constexpr int32_t RGN_XOR = 3;
inline constexpr int32_t RGN_DIFF = 4;
inline constexpr int32_t RGN_COPY = 5;
// What CombineRgn reports: the result is empty, one rectangle, or anything else; ERROR for an unknown mode.
inline constexpr int32_t RGN_ERROR = 0;
inline constexpr int32_t NULLREGION = 1;
inline constexpr int32_t SIMPLEREGION = 2;
inline constexpr int32_t COMPLEXREGION = 3;

namespace qm {

// A set of pixels. Row Top + k holds the sorted, disjoint, non-touching spans [Left, Right) of Rows[k].
class TRegion
{
public:
    struct Span
    {
        int32_t Left = 0;
        int32_t Right = 0;
        friend bool operator==(const Span&, const Span&) = default;
    };

    bool IsEmpty() const { return FRows.empty(); }
    bool Contains(int32_t X, int32_t Y) const;
    // The smallest rectangle holding every pixel ((0, 0, 0, 0) when empty).
    TRect Bounds() const;
    int32_t Top() const { return FTop; }
    int32_t Bottom() const { return FTop + static_cast<int32_t>(FRows.size()); }
    const std::vector<Span>& Row(int32_t Y) const;
    // The pixels as rectangles: runs of rows with equal spans become one rectangle each, top to bottom.
    std::vector<TRect> Rects() const;
    int64_t PixelCount() const;

    // Adds one span to row Y (used by the builders; the span may touch or overlap what is there).
    void AddSpan(int32_t Y, int32_t Left, int32_t Right);
    // Adds the rectangle's pixels; an empty or inverted rectangle adds nothing.
    void AddRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
    // Combines with Other by Mode (RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY); false for another mode.
    bool Combine(const TRegion& Other, int32_t Mode);

    friend bool operator==(const TRegion&, const TRegion&) = default;

private:
    void Trim();
    void EnsureRows(int32_t Top, int32_t Bottom);

    int32_t FTop = 0;
    std::vector<std::vector<Span>> FRows;
};

} // namespace qm

// The system's region calls over qm::TRegion values (a region needs no deleting).
// Corners in any order; the pixels Left .. Right - 1 by Top .. Bottom - 1.
qm::TRegion CreateRectRgn(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
qm::TRegion CreateRectRgnIndirect(const TRect& Rect);
// The rectangle with corners rounded by quarters of a Width3 x Height3 ellipse (at most the rectangle's size):
// row y holds the pixels whose centres lie inside the rounded outline, taken at the row's centre y + 1/2.
qm::TRegion CreateRoundRectRgn(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t Width3,
                               int32_t Height3);
// The pixels whose centres lie inside the closed polygon by FillMode (WINDING: non-zero winding number;
// ALTERNATE: odd crossings). Fewer than three points give an empty region.
qm::TRegion CreatePolygonRgn(const TPoint* Points, int32_t Count, int32_t FillMode);
// Dest becomes A combined with B by Mode (RGN_COPY: A); the result's kind, RGN_ERROR for an unknown mode (Dest
// then keeps what it had).
int32_t CombineRgn(qm::TRegion& Dest, const qm::TRegion& A, const qm::TRegion& B, int32_t Mode);
