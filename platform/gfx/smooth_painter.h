// Antialiased, semi-transparent vector drawing on a canvas's pixels: pens, brushes, paths and the painter.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <span>
#include <vector>

class TCanvas;

namespace qm {

// A colour with its opacity: alpha in the top byte (0 transparent .. 255 opaque), then red, green and blue.
using TArgb = uint32_t;

constexpr TArgb MakeArgb(uint8_t Alpha, uint8_t Red, uint8_t Green, uint8_t Blue)
{
    return (static_cast<uint32_t>(Alpha) << 24) | (static_cast<uint32_t>(Red) << 16) |
           (static_cast<uint32_t>(Green) << 8) | Blue;
}

// Edge drawing, numbered as the vector-drawing service numbers it. smHighQuality and smAntiAlias antialias; the
// other modes put every pixel fully in or out.
enum TSmoothingMode : int8_t
{
    smInvalid = -1,
    smDefault = 0,
    smHighSpeed = 1,
    smHighQuality = 2,
    smNone = 3,
    smAntiAlias = 4,
};

// Dash patterns, in pen widths: dash 3 on 1 off, dot 1 on 1 off, and their combinations; ends are cut flat.
enum TDashStyle : uint8_t
{
    dsSolid,
    dsDash,
    dsDot,
    dsDashDot,
    dsDashDotDot
};

// Joins of wide lines. ljMiter turns into a bevel where the miter would pass ten half-widths; ljMiterClipped
// cuts the miter there.
enum TLineJoin : uint8_t
{
    ljMiter,
    ljBevel,
    ljRound,
    ljMiterClipped
};

// Hatches: lines one pixel wide every eight pixels, from the surface's origin. Forward diagonals run from top
// left to bottom right.
enum THatchStyle : uint8_t
{
    hsHorizontal,
    hsVertical,
    hsForwardDiagonal,
    hsBackwardDiagonal,
    hsCross,
    hsDiagonalCross,
};

struct TSmoothPen
{
    TArgb Color = MakeArgb(255, 0, 0, 0);
    // In pixels; lines are never drawn thinner than one pixel.
    float Width = 1;
    TDashStyle DashStyle = dsSolid;
    TLineJoin LineJoin = ljMiter;
};

// A solid colour, or a hatch of Color lines over BackColor.
struct TSmoothBrush
{
    TArgb Color = MakeArgb(255, 0, 0, 0);
    bool Hatched = false;
    THatchStyle Hatch = hsHorizontal;
    TArgb BackColor = 0;
};

// One figure of arcs and lines. Each part after the first is joined to the end of the one before by a straight
// line; the figure stays open (a fill closes it, by the alternate rule).
class TSmoothPath
{
public:
    // An arc of the ellipse in the box (X, Y, Width, Height); angles in degrees, clockwise on screen from
    // 3 o'clock, measured along rays from the centre.
    void AddArc(float X, float Y, float Width, float Height, float StartAngle, float SweepAngle);
    void AddLine(float X1, float Y1, float X2, float Y2);
    bool IsEmpty() const { return FParts.empty(); }

    struct TPart
    {
        bool IsArc = false;
        float A = 0, B = 0, C = 0, D = 0; // arc box or line ends
        float Start = 0, Sweep = 0;
    };
    const std::vector<TPart>& Parts() const { return FParts; }

private:
    std::vector<TPart> FParts;
};

// Whether smooth painters write the aliased shapes they can straight into the rows (the default: lines with
// whole-number ends, boxes on whole pixels, small polygons through remembered masks) or paint every shape through
// Qt. The pixels are the same either way; benches turn it off to weigh the two.
void SetDirectShapes(bool On);

// Draws on the pixels of a canvas as they are at each call (any surface the canvas draws on), blending each
// colour by its alpha. Coordinates are those of the canvas with pixel centres on whole numbers: a rectangle
// filled from 0 to 9 covers pixels 0 .. 8 fully; antialiased, its edges cover half of pixels 0 and 9.
class TSmoothPainter
{
public:
    explicit TSmoothPainter(TCanvas& Canvas) : FCanvas(Canvas) {}

    TCanvas& GetCanvas() const { return FCanvas; }
    TSmoothingMode GetSmoothingMode() const { return FSmoothingMode; }
    // False, changing nothing, for smInvalid or a value outside the modes.
    bool SetSmoothingMode(TSmoothingMode Mode);
    // Aliased boxes on whole pixels in solid colours are written straight into the rows (the default) rather than
    // painted through Qt; the pixels are the same either way.
    void SetWholePixelBoxes(bool On) { FWholePixelBoxes = On; }

    void DrawLine(const TSmoothPen& Pen, float X1, float Y1, float X2, float Y2);
    // Connected lines through the points (at least two).
    void DrawLines(const TSmoothPen& Pen, std::span<const TPoint> Points);
    // Shapes in the box (X, Y, Width, Height); a negative extent draws nothing.
    void DrawRectangle(const TSmoothPen& Pen, float X, float Y, float Width, float Height);
    void FillRectangle(const TSmoothBrush& Brush, float X, float Y, float Width, float Height);
    void DrawEllipse(const TSmoothPen& Pen, float X, float Y, float Width, float Height);
    void FillEllipse(const TSmoothBrush& Brush, float X, float Y, float Width, float Height);
    // Angles as TSmoothPath::AddArc takes them.
    void DrawArc(const TSmoothPen& Pen, float X, float Y, float Width, float Height, float StartAngle,
                 float SweepAngle);
    // A closed polygon (at least two points); the fill follows the alternate rule.
    void DrawPolygon(const TSmoothPen& Pen, std::span<const TPoint> Points);
    void FillPolygon(const TSmoothBrush& Brush, std::span<const TPoint> Points);
    void DrawPath(const TSmoothPen& Pen, const TSmoothPath& Path);
    void FillPath(const TSmoothBrush& Brush, const TSmoothPath& Path);

private:
    TCanvas& FCanvas;
    TSmoothingMode FSmoothingMode = smDefault;
    bool FWholePixelBoxes = true;
};

} // namespace qm
