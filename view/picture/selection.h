// The selection of the picture view as far as the view's structure holds it: the options and coordinate base, and
// the animated polygons whose first entry is the selection polygon.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <vector>

enum TCVSelectionOptionsItem : uint8_t
{
    cvsoAnimated,
    cvsoSizeable,
    cvsoMoveable,
    cvsoFilled,
    cvsoCutBorders,
    cvsoMarkOuter,
    cvsoCanScroll,
    cvsoSelectTranspLayers,
    cvsoRightButtonSelectLayers,
};
// A 16-bit set: the members above and room to 16.
using TCVSelectionOptions = TSet<TCVSelectionOptionsItem, 16>;

enum TCVSelectionBase : uint8_t
{
    cvsbClientArea,
    cvsbBitmap,
};

// A new shape replaces the selection, or is added to it.
enum TCVSelOp : uint8_t
{
    cvspReplace,
    cvspAdd,
};

enum TCVMagicWandMode : uint8_t
{
    cvwInclusive,
    cvwExclusive,
    cvwGlobal,
};

// The grips of a rectangular selection; the rotation centre is used by layers only.
enum TCVGrip : uint8_t
{
    cvNone,
    cvTopLeft,
    cvTopRight,
    cvBottomRight,
    cvBottomLeft,
    cvLeftSide,
    cvRightSide,
    cvTopSide,
    cvBottomSide,
    cvRotationCenter,
};

// What the mouse is doing to the selection. The mouse handlers drive these; the selection operations read them
// (the box they report, what a move does) and a deselection resets them.
struct TCVSelectionInteraction
{
    bool RectDrag = false;
    bool CircleDrag = false;
    bool PolygonOpen = false;
    bool LassoOpen = false;
    bool GripDrag = false;
    // -1 idle; 0 moving a selection of any shape; 1 moving a rectangular one.
    int32_t Moving = -1;
    // The polygon's box when the grip drag began.
    int32_t GripX1 = 0, GripY1 = 0, GripX2 = 0, GripY2 = 0;

    bool ShapeUnderWay() const { return RectDrag || CircleDrag || PolygonOpen || GripDrag || Moving == 1; }
    void Reset() { *this = TCVSelectionInteraction{}; }
};

// One animated polygon of the view, in pixels of the current layer's bitmap. A point whose x and y are both
// 1048575 separates closed sub-polygons.
struct TCVAnimPolygon
{
    static constexpr int32_t kBreak = 1048575;

    // The handle the view hands out for it: small, non-zero, unique while the polygon lives.
    int32_t Handle = 0;
    std::vector<TPoint> Points;
    TColor Color1 = 0x000000;
    TColor Color2 = 0xFFFFFF;
    bool Animated = true;
    int32_t Phase = 0;
    int32_t X1 = 0;
    int32_t Y1 = 0;
    int32_t X2 = 0;
    int32_t Y2 = 0;
    bool Enabled = false;
    bool Sizeable = true;

    int32_t PointCount() const { return static_cast<int32_t>(Points.size()); }
    static bool IsBreak(const TPoint& p) { return p.X == kBreak && p.Y == kBreak; }
    // Four points, none a break, whose edges (the last back to the first included) alternate strictly between
    // horizontal and vertical.
    bool IsRectangle() const
    {
        if (Points.size() != 4)
            return false;
        bool horizontal[4];
        for (size_t i = 0; i < 4; ++i) {
            const TPoint& a = Points[(i + 3) % 4];
            const TPoint& b = Points[i];
            if (IsBreak(b))
                return false;
            const bool h = a.Y == b.Y && a.X != b.X;
            const bool v = a.X == b.X && a.Y != b.Y;
            if (!h && !v)
                return false;
            horizontal[i] = h;
        }
        return horizontal[0] != horizontal[1] && horizontal[1] != horizontal[2] && horizontal[2] != horizontal[3];
    }
    // No points, hidden.
    void Clear()
    {
        Points.clear();
        X1 = Y1 = X2 = Y2 = 0;
        Enabled = false;
    }
};
