// The device context of metafile playback: mapping logical coordinates to canvas pixels, the object table,
// saved states, paths and clipping, and the shapes, text and bitmaps drawn through the canvas.
#include "platform/gfx/metafile_player.h"

#include "platform/gfx/canvas.h"
#include "platform/gfx/font.h"

#include <QFontDatabase>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace qm::metafile {

namespace {

// Canvas coordinates are kept well inside what the rasteriser takes: a point this far out is outside any canvas
// the player draws on, and clamping it keeps the direction of the lines that reach the canvas close enough.
constexpr double kCoordLimit = 1 << 22;
// The widest pen drawn, in pixels: wider ones cover any canvas the player draws on anyway.
constexpr double kMaxPenWidth = 16384;
// An ellipse gets 64 points and an arc 65, whatever the arc's length or the shape's size on the
// canvas.
constexpr size_t kEllipseSteps = 64;
// The limit is reached when a curve's control polygon is 256 pixels long; beyond that the steps
// grow longer than four pixels instead of more numerous.
constexpr size_t kMaxBezierSteps = 64;

double Clamp(double v)
{
    // Infinities and NaN become 0 rather than the limit. The test has to come before std::clamp,
    // which hands a NaN back unchanged, and rounding that to an integer has no defined result.
    if (!std::isfinite(v))
        return 0;
    return std::clamp(v, -kCoordLimit, kCoordLimit);
}

// The pen modes by the system's binary raster operations R2_BLACK (1) .. R2_WHITE (16).
TPenMode PenModeOf(int32_t rop2)
{
    // The operation number less one is the index: 13 takes kModes[12], which is pmCopy. Numbers
    // outside 1 .. 16 also give pmCopy, so a bad record still draws plainly.
    static constexpr std::array<TPenMode, 16> kModes = {
        pmBlack, pmNotMerge, pmMaskNotPen, pmNotCopy,     pmMaskPenNot, pmNot,         pmXor,   pmNotMask,
        pmMask,  pmNotXor,   pmNop,        pmMergeNotPen, pmCopy,       pmMergePenNot, pmMerge, pmWhite,
    };
    return rop2 >= 1 && rop2 <= 16 ? kModes[static_cast<size_t>(rop2 - 1)] : pmCopy;
}

constexpr uint32_t PS_NULL = 5;
// The line style is in the low four bits. Masking lets a style that also carries higher flags,
// such as PS_GEOMETRIC, reach the right case.
constexpr uint32_t PS_STYLE_MASK = 0xF;
constexpr uint32_t PS_GEOMETRIC = 0x10000;
constexpr uint32_t BS_SOLID = 0;
constexpr uint32_t BS_NULL = 1;
constexpr uint32_t BS_HATCHED = 2;

TPenStyle PenStyleOf(uint32_t style)
{
    switch (style & PS_STYLE_MASK) {
    case 1:
        return psDash;
    case 2:
    case 8: // PS_ALTERNATE: every other pixel, the nearest the canvas has
        return psDot;
    case 3:
        return psDashDot;
    case 4:
        return psDashDotDot;
    case PS_NULL:
        return psClear;
    default:
        return psSolid; // solid, inside-frame and user styles
    }
}

TBrushStyle HatchOf(uint32_t hatch)
{
    static constexpr std::array<TBrushStyle, 6> kHatches = {bsHorizontal, bsVertical, bsFDiagonal,
                                                            bsBDiagonal,  bsCross,    bsDiagCross};
    // Hatch numbers past the table fall back to a solid fill in the brush's colour instead of
    // reading beyond the array.
    return hatch < kHatches.size() ? kHatches[hatch] : bsSolid;
}

// Gives one pixel for each point and drops no duplicates, so a figure's size is also its count in
// the PolyPolygon call. Clamping comes before the rounding so that the result fits an int32_t.
std::vector<TPoint> Rounded(std::span<const TPointD> points)
{
    std::vector<TPoint> out;
    out.reserve(points.size());
    for (const TPointD& p : points)
        out.push_back({static_cast<int32_t>(std::lround(Clamp(p.X))), static_cast<int32_t>(std::lround(Clamp(p.Y)))});
    return out;
}

// The part of a closed polygon inside Limit (one edge of the box at a time), so that a region built from it holds
// no more rows than the box.
std::vector<TPointD> ClipPolygon(const std::vector<TPointD>& polygon, const TRect& limit)
{
    std::vector<TPointD> out = polygon;
    // Each pass takes the outline left by the one before and cuts it at one edge. The index wraps
    // round, so the closing side from the last point to the first is cut too; with an empty
    // outline the loop does not run and the modulo by zero is never reached.
    const auto clipEdge = [&](auto inside, auto cross) {
        std::vector<TPointD> in = std::move(out);
        out.clear();
        for (size_t i = 0; i < in.size(); ++i) {
            const TPointD a = in[i], b = in[(i + 1) % in.size()];
            if (inside(a))
                out.push_back(a);
            // A crossing is added just where the two ends lie on different sides, so their
            // coordinates differ and the division in cross cannot be by zero. With l = 0, a.X =
            // -10 and b.X = 30, the fraction is 10 / 40 = 0.25. Pushing a before the crossing
            // keeps the points in outline order.
            if (inside(a) != inside(b))
                out.push_back(cross(a, b));
        }
    };
    const auto along = [](TPointD a, TPointD b, double t) {
        return TPointD{a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t};
    };
    const double l = limit.Left, t = limit.Top, r = limit.Right, b = limit.Bottom;
    clipEdge([&](TPointD p) { return p.X >= l; },
             [&](TPointD p, TPointD q) { return along(p, q, (l - p.X) / (q.X - p.X)); });
    clipEdge([&](TPointD p) { return p.X <= r; },
             [&](TPointD p, TPointD q) { return along(p, q, (r - p.X) / (q.X - p.X)); });
    clipEdge([&](TPointD p) { return p.Y >= t; },
             [&](TPointD p, TPointD q) { return along(p, q, (t - p.Y) / (q.Y - p.Y)); });
    clipEdge([&](TPointD p) { return p.Y <= b; },
             [&](TPointD p, TPointD q) { return along(p, q, (b - p.Y) / (q.Y - p.Y)); });
    return out;
}

TPointD Lerp(TPointD a, TPointD b, double t)
{
    return {a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t};
}

// The angle of a ray from the centre as seen on the page (y down), counter-clockwise positive.
double RayAngle(TPointD centre, TPointD through)
{
    // Page y grows downwards, so its difference is negated: a point straight above the centre
    // gives +pi/2.
    return std::atan2(-(through.Y - centre.Y), through.X - centre.X);
}

} // namespace

// The result applies this transform first and t second, so the order of a chain matters: scaling
// by 2 and then shifting by 10 takes x to 2x + 10, the reverse to 2x + 20. This transform's own
// offset is carried through t's matrix before t's offset is added.
TXForm TXForm::Then(const TXForm& t) const
{
    TXForm r;
    r.M11 = M11 * t.M11 + M12 * t.M21;
    r.M12 = M11 * t.M12 + M12 * t.M22;
    r.M21 = M21 * t.M11 + M22 * t.M21;
    r.M22 = M21 * t.M12 + M22 * t.M22;
    r.Dx = Dx * t.M11 + Dy * t.M21 + t.Dx;
    r.Dy = Dx * t.M12 + Dy * t.M22 + t.Dy;
    return r;
}

bool TXForm::IsFinite() const
{
    return std::isfinite(M11) && std::isfinite(M12) && std::isfinite(M21) && std::isfinite(M22) && std::isfinite(Dx) &&
           std::isfinite(Dy);
}

// Works from segment to segment, each starting where the last one ended. The start point is not in
// the result, so callers put it in front themselves. One or two control points left over at the
// end are ignored, and when the budget runs out the curve stops where it is.
std::vector<TPointD> FlattenBeziers(TPointD start, std::span<const TPointD> controls, size_t budget)
{
    std::vector<TPointD> out;
    TPointD p0 = start;
    for (size_t i = 0; i + 3 <= controls.size(); i += 3) {
        const TPointD p1 = controls[i], p2 = controls[i + 1], p3 = controls[i + 2];
        // Enough steps that each is a few pixels long along the control polygon.
        const double length = std::hypot(p1.X - p0.X, p1.Y - p0.Y) + std::hypot(p2.X - p1.X, p2.Y - p1.Y) +
                              std::hypot(p3.X - p2.X, p3.Y - p2.Y);
        // A control polygon of 100 pixels gives 25 steps, one of 3 pixels gives a single step. A
        // length that is not finite is caught before the cast to size_t, which would be undefined
        // for it.
        const size_t steps =
            std::isfinite(length) ? std::clamp<size_t>(static_cast<size_t>(length / 4), 1, kMaxBezierSteps) : 1;
        for (size_t k = 1; k <= steps; ++k) {
            if (out.size() >= budget)
                return out;
            const double t = static_cast<double>(k) / static_cast<double>(steps);
            // Repeated interpolation: three points on the control sides, two between those, and
            // one between the two is the point on the curve. At the last step t is exactly 1,
            // which brings the curve to p3.
            const TPointD a = Lerp(p0, p1, t), b = Lerp(p1, p2, t), c = Lerp(p2, p3, t);
            out.push_back(Lerp(Lerp(a, b, t), Lerp(b, c, t), t));
        }
        p0 = p3;
    }
    return out;
}

std::string Utf8OfAnsi(std::span<const uint8_t> bytes)
{
    // Windows-1252 where it differs from Latin-1 (0x80 .. 0x9F); undefined codes become U+FFFD.
    static constexpr std::array<uint16_t, 32> kHigh = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                                       0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    std::vector<uint8_t> units;
    units.reserve(bytes.size() * 2);
    for (const uint8_t b : bytes) {
        // Bytes outside 0x80 .. 0x9F are their own code points. The code is then stored low byte
        // first, so that Utf8OfUtf16 does the encoding and the stop at a zero for both kinds of
        // text: 0x80 becomes 0x20AC, is stored as AC 20, and comes out as E2 82 AC.
        const uint16_t u = b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b;
        units.push_back(static_cast<uint8_t>(u & 0xFF));
        units.push_back(static_cast<uint8_t>(u >> 8));
    }
    return Utf8OfUtf16(units);
}

std::string Utf8OfUtf16(std::span<const uint8_t> le)
{
    std::string out;
    // An odd byte at the end belongs to no unit and is left out.
    const size_t count = le.size() / 2;
    // Units are put together from single bytes, so neither the alignment of the data nor the byte
    // order of the machine matters.
    const auto unit = [&](size_t i) { return static_cast<uint32_t>(le[2 * i] | (le[2 * i + 1] << 8)); };
    for (size_t i = 0; i < count; ++i) {
        uint32_t c = unit(i);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && unit(i + 1) >= 0xDC00 && unit(i + 1) < 0xE000) {
            // Each half supplies ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600. The extra step of i passes over the second half, which would otherwise be
            // taken for a lone surrogate.
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD; // a lone surrogate
        }
        if (c == 0)
            break; // text ends at its first zero, as the system draws it
        // The size of the code decides between one and four bytes. Surrogate values have been
        // joined or replaced by now, and the largest pair gives 0x10FFFF, so four bytes are
        // enough.
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// The player ------------------------------------------------------------------------------------------------

TPlayer::TPlayer(TCanvas& Canvas, size_t ObjectCount, const TXForm& Fixed)
    : FCanvas(Canvas), FObjects(std::min(ObjectCount, kMaxObjects)), FFixed(Fixed)
{
    // Before a record selects anything, lines are solid, black and one pixel wide, and shapes are
    // filled with solid white. The object table has its size by now, capped at kMaxObjects;
    // PutObject refuses an index past it rather than growing it.
    FState.Pen = {0, 0, 0};
    FState.Brush = {BS_SOLID, 0xFFFFFF, 0};
    // The caller's clip region limits the picture; the records' clipping works inside it.
    if (const TRegion* clip = Canvas.GetClipRegion())
        FState.Clip = std::make_shared<const TRegion>(*clip);
}

TPlayer::~TPlayer() = default;

namespace {

// The page step of a state: the window onto the viewport by the mapping mode.
TXForm PageStep(const TDCState& s, bool followsMapMode, double ppmmX, double ppmmY)
{
    // Builds the scale for each axis from the mapping mode, then the offsets from the two origins.
    // When followsMapMode is false the mode in the state is ignored and the extents set the scale,
    // as for MM_ANISOTROPIC.
    double sx = 1, sy = 1;
    // A window extent of 0 gives scale 0, which draws everything onto one point, instead of an
    // infinity that would spread through the matrix.
    const auto ratio = [](double vp, double win) { return win != 0 ? vp / win : 0.0; };
    const int32_t mode = followsMapMode ? s.MapMode : MM_ANISOTROPIC;
    switch (mode) {
    case MM_LOMETRIC:
    case MM_HIMETRIC:
    case MM_LOENGLISH:
    case MM_HIENGLISH:
    case MM_TWIPS: {
        static constexpr std::array<double, 5> kMM = {0.1, 0.01, 0.254, 0.0254, 25.4 / 1440};
        // The table holds millimetres for one logical unit and depends on these five modes being
        // numbered in a row from MM_LOMETRIC. With MM_TWIPS, 1440 units are 25.4 mm, which at 4
        // pixels per millimetre makes 101.6 pixels.
        const double mm = kMM[static_cast<size_t>(mode - MM_LOMETRIC)];
        sx = mm * ppmmX;
        sy = -mm * ppmmY; // these modes count upwards
        break;
    }
    case MM_ISOTROPIC: {
        sx = ratio(s.ViewportExt.X, s.WindowExt.X);
        sy = ratio(s.ViewportExt.Y, s.WindowExt.Y);
        // Both axes take the smaller of the two scales but keep their own signs, so a mirrored
        // axis stays mirrored: 2 and -3 become 2 and -2.
        const double m = std::min(std::abs(sx), std::abs(sy));
        sx = std::copysign(m, sx);
        sy = std::copysign(m, sy);
        break;
    }
    case MM_ANISOTROPIC:
        sx = ratio(s.ViewportExt.X, s.WindowExt.X);
        sy = ratio(s.ViewportExt.Y, s.WindowExt.Y);
        break;
    // MM_TEXT and unknown modes keep a scale of 1, so a unit is a pixel and just the origins have
    // an effect.
    default:
        break;
    }
    TXForm page;
    page.M11 = sx;
    page.M22 = sy;
    // The offsets make the window origin land on the viewport origin. With WindowOrg.X = 100,
    // ViewportOrg.X = 10 and a scale of 2, Dx is -190, and x = 100 goes to 200 - 190 = 10.
    page.Dx = s.ViewportOrg.X - s.WindowOrg.X * sx;
    page.Dy = s.ViewportOrg.Y - s.WindowOrg.Y * sy;
    return page;
}

} // namespace

// The world transform comes first, then the page step, then the fixed transform given to the
// constructor. The product is worked out afresh on each call, so a change of mapping or a
// RestoreDC takes effect at the next point with no cached matrix to refresh. The clamp also
// removes results that are not finite.
TPointD TPlayer::ToDevice(TPointD Logical) const
{
    const TXForm m =
        FState.World.Then(PageStep(FState, FPageFollowsMapMode, FPixelsPerMMX, FPixelsPerMMY)).Then(FFixed);
    const TPointD p = m.Apply(Logical);
    return {Clamp(p.X), Clamp(p.Y)};
}

TPoint TPlayer::ToPixel(TPointD Logical) const
{
    return Round(ToDevice(Logical));
}

TPoint TPlayer::Round(TPointD P)
{
    // The clamp is repeated because callers may pass points that did not come from ToDevice; it
    // guarantees that the casts to int32_t fit.
    return {static_cast<int32_t>(std::lround(Clamp(P.X))), static_cast<int32_t>(std::lround(Clamp(P.Y)))};
}

double TPlayer::ScaleX() const
{
    const TXForm m =
        FState.World.Then(PageStep(FState, FPageFollowsMapMode, FPixelsPerMMX, FPixelsPerMMY)).Then(FFixed);
    // The length in pixels of one logical unit along x. Taking both elements of the row keeps it
    // right under a rotation: M11 = 0 with M12 = 2 still gives 2. The sign of a mirrored axis is
    // lost, so this serves for sizes and not for positions.
    const double s = std::hypot(m.M11, m.M12);
    return std::isfinite(s) ? s : 0;
}

double TPlayer::ScaleY() const
{
    const TXForm m =
        FState.World.Then(PageStep(FState, FPageFollowsMapMode, FPixelsPerMMX, FPixelsPerMMY)).Then(FFixed);
    const double s = std::hypot(m.M21, m.M22);
    // A scale that is not finite is reported as 0, so a caller that divides by a scale has to test
    // for 0 first.
    return std::isfinite(s) ? s : 0;
}

bool TPlayer::IsTurned() const
{
    const TXForm m =
        FState.World.Then(PageStep(FState, FPageFollowsMapMode, FPixelsPerMMX, FPixelsPerMMY)).Then(FFixed);
    // The tolerance follows the size of the matrix: with M11 = M22 = 1, off-diagonal parts adding
    // up to 2e-9 still count as upright. A quarter turn has M11 = M22 = 0 and is caught thanks to
    // the tiny floor. Mirroring alone is not a turn, so the shapes then still use the canvas's own
    // calls.
    const double scale = std::abs(m.M11) + std::abs(m.M22);
    return std::abs(m.M12) + std::abs(m.M21) > 1e-9 * std::max(scale, 1e-300);
}

// Objects and states ------------------------------------------------------------------------------------------

bool TPlayer::PutObject(size_t Index, TGdiObject Object)
{
    if (Index >= FObjects.size())
        return false;
    // An object already in the slot is replaced. A pen, brush or font selected from there earlier
    // stays in use, because SelectObject copied it into the state.
    FObjects[Index] = std::move(Object);
    // The mark moves past taken slots here and is set back in DeleteObject; FreeSlot depends on
    // both.
    while (FLowestFree < FObjects.size() && !std::holds_alternative<std::monostate>(FObjects[FLowestFree]))
        ++FLowestFree;
    return true;
}

// Reports the lowest free slot without reserving it: the same index comes back until PutObject
// fills it.
std::optional<size_t> TPlayer::FreeSlot() const
{
    // Every slot below FLowestFree is taken, so a full table answers at once however many records ask.
    for (size_t i = FLowestFree; i < FObjects.size(); ++i)
        if (std::holds_alternative<std::monostate>(FObjects[i]))
            return i;
    return std::nullopt;
}

void TPlayer::DeleteObject(size_t Index)
{
    if (Index >= FObjects.size())
        return;
    // Clearing the slot does not touch the state, so a deleted object that is still selected goes
    // on drawing until another takes its place.
    FObjects[Index] = std::monostate{};
    FLowestFree = std::min(FLowestFree, Index);
}

void TPlayer::SelectObject(size_t Index)
{
    if (Index >= FObjects.size())
        return;
    // The object is copied into the state, which lets SaveDC and RestoreDC bring it back even
    // after its slot has been reused. An empty slot, or an object of another kind, leaves the
    // selection as it was.
    const TGdiObject& o = FObjects[Index];
    if (const auto* pen = std::get_if<TLogPen>(&o))
        FState.Pen = *pen;
    else if (const auto* brush = std::get_if<TLogBrush>(&o))
        FState.Brush = *brush;
    else if (const auto* font = std::get_if<TLogFont>(&o))
        FState.Font = *font;
}

void TPlayer::SelectStockObject(uint32_t Stock)
{
    // WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH, WHITE_PEN, BLACK_PEN, NULL_PEN,
    // then fonts from 10 and the DC brush and pen (18, 19), which draw in their default colours.
    static constexpr std::array<TColor, 5> kBrushes = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
    // Expects the bare stock number, without flag bits: 2 gives the brush 0x808080. Numbers that
    // no branch takes, such as 9 and 15 (the stock palette), change nothing.
    if (Stock < kBrushes.size())
        FState.Brush = {BS_SOLID, kBrushes[Stock], 0};
    else if (Stock == 5)
        FState.Brush = {BS_NULL, 0, 0};
    else if (Stock == 6)
        FState.Pen = {0, 0, 0xFFFFFF};
    else if (Stock == 7)
        FState.Pen = {0, 0, 0};
    else if (Stock == 8)
        FState.Pen = {PS_NULL, 0, 0};
    else if (Stock >= 10 && Stock <= 17 && Stock != 15)
        FState.Font = TLogFont{};
    else if (Stock == 18)
        FState.Brush = {BS_SOLID, 0xFFFFFF, 0};
    else if (Stock == 19)
        FState.Pen = {0, 0, 0};
}

void TPlayer::SaveDC()
{
    // The whole state is copied, but its clip region is shared through the pointer, so a save does
    // not copy spans. At the limit the save is dropped without a report.
    if (FSaved.size() < kMaxSavedStates)
        FSaved.push_back(FState);
}

void TPlayer::RestoreDC(int32_t Relative)
{
    // Relative counts back from the newest saved state; a positive value names a saved state from the first.
    int64_t keep = Relative < 0 ? static_cast<int64_t>(FSaved.size()) + Relative : static_cast<int64_t>(Relative) - 1;
    // With three states saved, -1 gives keep = 2, the newest, and 1 gives keep = 0, the first. 0
    // and -4 both give -1 and are refused, leaving the state and the stack as they are. The 64-bit
    // sum cannot overflow for extreme values.
    if (keep < 0 || keep >= static_cast<int64_t>(FSaved.size()))
        return;
    FState = FSaved[static_cast<size_t>(keep)];
    // The state just restored and those saved after it are dropped. The copy into FState has to
    // come first, since this destroys its source.
    FSaved.resize(static_cast<size_t>(keep));
    // The restored state may hold another clip, so the canvas has to be given it before the next
    // drawing.
    FClipSynced = false;
}

// Pens, brushes and clipping onto the canvas ---------------------------------------------------------------------

bool TPlayer::PenDraws() const
{
    return (FState.Pen.Style & PS_STYLE_MASK) != PS_NULL;
}

void TPlayer::ApplyPen()
{
    // The canvas has one pen that the drawing methods share and change; DrawFigures, for one,
    // makes it clear for a fill. So it is set from the state again before each outline instead of
    // being counted on to keep its values.
    TPen& pen = *FCanvas.GetPen();
    pen.SetColor(FState.Pen.Color);
    pen.SetStyle(PenStyleOf(FState.Pen.Style));
    pen.SetMode(PenModeOf(FState.Rop2));
    // Width 0 is a one-pixel pen; a geometric pen scales with the mapping.
    const double width = FState.Pen.Width * (ScaleX() + ScaleY()) / 2;
    // A width of 3 under scales of 2 and 4 becomes 3 * 6 / 2 = 9 pixels. A scaled pen never gets
    // thinner than one pixel, so lines survive a strong reduction, and clamping before the
    // rounding keeps the result within int32_t.
    const bool geometric = (FState.Pen.Style & PS_GEOMETRIC) != 0 || FState.Pen.Width > 0;
    pen.SetWidth(geometric ? static_cast<int32_t>(std::lround(std::clamp(width, 1.0, kMaxPenWidth))) : 1);
}

void TPlayer::ApplyBrush()
{
    TBrush& brush = *FCanvas.GetBrush();
    // The brush is shared in the same way as the pen: PatBlt, Text and DrawFigures leave their own
    // settings in it, so bitmap, colour and style are all set here.
    brush.SetBitmap(nullptr);
    brush.SetColor(FState.Brush.Color);
    switch (FState.Brush.Style) {
    case BS_SOLID:
        brush.SetStyle(bsSolid);
        break;
    case BS_HATCHED:
        brush.SetStyle(HatchOf(FState.Brush.Hatch));
        break;
    default:
        brush.SetStyle(bsClear); // hollow, and the pattern brushes this player does not draw
        break;
    }
}

TRegion TPlayer::CanvasRegion() const
{
    // Stands for "no clip" when a region has to be combined with something: a state without a clip
    // lets the whole surface through.
    const qm::TPixelSurface s = FCanvas.GetSurface();
    return CreateRectRgn(0, 0, s.Width, s.Height);
}

void TPlayer::SyncClip()
{
    // Methods that change the clip just drop the flag, so a run of clip records costs a single
    // update when something is drawn. Code that draws through the canvas has to call this first,
    // or it would draw under the previous clip.
    if (FClipSynced)
        return;
    FCanvas.SetClipRegion(FState.Clip.get());
    FClipSynced = true;
}

size_t SpanCount(const TRegion& Region)
{
    size_t count = 0;
    // Visits each row between top and bottom, even an empty one, so the cost grows with the
    // region's height as well as its spans.
    for (int32_t y = Region.Top(); y < Region.Bottom(); ++y)
        count += Region.Row(y).size();
    return count;
}

void TPlayer::CombineClip(const TRegion& Region, int32_t Mode)
{
    TRegion result;
    if (Mode == RGN_COPY) {
        result = Region;
    } else {
        // With no clip set, the canvas area is the starting point: RGN_DIFF then leaves the canvas
        // without the region. RGN_COPY needs no starting point and skips this.
        const TRegion base = FState.Clip ? *FState.Clip : CanvasRegion();
        if (CombineRgn(result, base, Region, Mode) == RGN_ERROR)
            return;
    }
    // A result with too many spans is dropped and the former clip stays in force.
    if (SpanCount(result) > kMaxClipSpans)
        return;
    // A new region is made instead of changing the present one, which saved states may still
    // share.
    FState.Clip = std::make_shared<const TRegion>(std::move(result));
    FClipSynced = false;
}

TRect TPlayer::ClipLimit() const
{
    const qm::TPixelSurface s = FCanvas.GetSurface();
    // The box reaches one canvas size beyond each side: for 100 by 50 pixels it runs from -100 to
    // 200 and from -50 to 100. A clip just outside the canvas is therefore kept and can still be
    // moved into view by OffsetClip.
    return {-s.Width, -s.Height, 2 * s.Width, 2 * s.Height};
}

TRect TPlayer::LimitedRect(TPointD A, TPointD B) const
{
    // Corners may come in either order, for instance under a mirrored mapping, and are sorted per
    // axis. A rectangle wholly beyond the box collapses onto its border and comes out empty.
    const TRect limit = ClipLimit();
    const auto x = [&](double v) {
        return static_cast<int32_t>(std::lround(std::clamp<double>(v, limit.Left, limit.Right)));
    };
    const auto y = [&](double v) {
        return static_cast<int32_t>(std::lround(std::clamp<double>(v, limit.Top, limit.Bottom)));
    };
    return {x(std::min(A.X, B.X)), y(std::min(A.Y, B.Y)), x(std::max(A.X, B.X)), y(std::max(A.Y, B.Y))};
}

void TPlayer::IntersectClipRect(TPointD A, TPointD B)
{
    // If no clip is set, CombineClip starts from the canvas area, so the first intersection leaves
    // the part of the rectangle that lies on the canvas.
    CombineClip(CreateRectRgnIndirect(LimitedRect(ToDevice(A), ToDevice(B))), RGN_AND);
}

void TPlayer::ExcludeClipRect(TPointD A, TPointD B)
{
    // The corners are rounded just as in IntersectClipRect, so excluding the rectangle that was
    // just intersected leaves nothing, with no stray line of pixels at the edges.
    CombineClip(CreateRectRgnIndirect(LimitedRect(ToDevice(A), ToDevice(B))), RGN_DIFF);
}

void TPlayer::ResetClip()
{
    // Saved states hold their own pointers, so a later RestoreDC brings their clip back.
    FState.Clip.reset();
    FClipSynced = false;
}

void TPlayer::OffsetClip(int32_t Dx, int32_t Dy)
{
    if (!FState.Clip)
        return;
    TRegion moved;
    // The shift is rounded to whole pixels once, before the loop, so the rectangles move by the
    // same amount and neighbours neither overlap nor come apart.
    const double dx = std::round(Dx * ScaleX()), dy = std::round(Dy * ScaleY());
    for (const TRect& r : FState.Clip->Rects()) {
        const TRect m = LimitedRect({r.Left + dx, r.Top + dy}, {r.Right + dx, r.Bottom + dy});
        moved.AddRect(m.Left, m.Top, m.Right, m.Bottom);
    }
    FState.Clip = std::make_shared<const TRegion>(std::move(moved));
    FClipSynced = false;
}

// Figures -------------------------------------------------------------------------------------------------------

void TPlayer::AddFigure(std::vector<TPointD> DevicePoints, bool Closed)
{
    // PointCount never passes kMaxPathPoints, since both places that add to it test first, so the
    // subtraction cannot wrap. A figure that does not fit is dropped whole and the path stays as
    // it was.
    if (FPath.Figures.size() >= kMaxPathFigures || DevicePoints.size() > kMaxPathPoints - FPath.PointCount)
        return;
    FPath.PointCount += DevicePoints.size();
    FPath.Figures.push_back(std::move(DevicePoints));
    // Figures and Closed grow together, which keeps the same index valid in both. An open figure
    // can then be lengthened by AppendToFigure; a closed one cannot.
    FPath.Closed.push_back(Closed);
    FPath.FigureOpen = !Closed;
}

void TPlayer::AppendToFigure(std::span<const TPointD> DevicePoints)
{
    // When no figure is open, after BeginPath, MoveTo or CloseFigure for example, a new one starts
    // at the current position, mapped as the mapping stands now.
    if (!FPath.FigureOpen || FPath.Figures.empty())
        AddFigure({ToDevice(FState.Position)}, false);
    // Tested again because AddFigure may have refused the new figure at a limit; the points would
    // otherwise join a figure that has ended.
    if (!FPath.FigureOpen || FPath.Figures.empty())
        return;
    if (DevicePoints.size() > kMaxPathPoints - FPath.PointCount)
        return;
    FPath.PointCount += DevicePoints.size();
    std::vector<TPointD>& figure = FPath.Figures.back();
    figure.insert(figure.end(), DevicePoints.begin(), DevicePoints.end());
}

size_t TPlayer::CurveBudget() const
{
    // One point is held back for the curve's start, which PolyBezier or AppendToFigure adds on top
    // of the flattened points: room for 10 gives a budget of 9. The test for 0 keeps the
    // subtraction from wrapping.
    const size_t room = FPath.Recording ? kMaxPathPoints - FPath.PointCount : kMaxPathPoints;
    return room > 0 ? room - 1 : 0;
}

void TPlayer::DrawFigures(const std::vector<std::vector<TPointD>>& Figures, const std::vector<bool>& Closed, bool Fill,
                          bool Stroke)
{
    SyncClip();
    if (Fill) {
        // The points are already in device coordinates. The figures go to the canvas in a single
        // call, so that where they overlap, the fill mode decides between hole and filled area;
        // filling them one at a time would lose the holes.
        std::vector<TPoint> points;
        std::vector<int32_t> counts;
        for (const auto& f : Figures) {
            if (f.size() < 2)
                continue;
            const std::vector<TPoint> r = Rounded(f);
            points.insert(points.end(), r.begin(), r.end());
            counts.push_back(static_cast<int32_t>(r.size()));
        }
        if (!counts.empty()) {
            ApplyBrush();
            TPen& pen = *FCanvas.GetPen();
            // The fill must not draw an outline, since the stroke below does that. The mode is set
            // here because ApplyPen has not run yet.
            pen.SetStyle(psClear);
            pen.SetMode(PenModeOf(FState.Rop2));
            // A hatched brush on an opaque background first lays the background colour under its lines.
            if (FState.Brush.Style == BS_HATCHED && FState.BkMode == OPAQUE) {
                FCanvas.GetBrush()->SetStyle(bsSolid);
                FCanvas.GetBrush()->SetColor(FState.BkColor);
                FCanvas.PolyPolygon(points.data(), counts.data(), static_cast<int32_t>(counts.size()), FState.FillMode);
                // Laying down the background changed the brush's style and colour, so the hatch is
                // set up again.
                ApplyBrush();
            }
            FCanvas.PolyPolygon(points.data(), counts.data(), static_cast<int32_t>(counts.size()), FState.FillMode);
        }
    }
    if (Stroke && PenDraws()) {
        // Has to follow the fill, which left the pen clear, and puts the outline on top of it.
        ApplyPen();
        // Polygon would fill as well as outline, so the brush is made clear; otherwise the stroke
        // would paint over the fill.
        FCanvas.GetBrush()->SetStyle(bsClear);
        FCanvas.GetBrush()->SetBitmap(nullptr);
        for (size_t i = 0; i < Figures.size(); ++i) {
            const std::vector<TPoint> r = Rounded(Figures[i]);
            if (r.size() < 2)
                continue;
            // A closed figure is drawn with Polygon, which adds the side from the last point to
            // the first. A figure with no entry in Closed counts as open.
            if (i < Closed.size() && Closed[i])
                FCanvas.Polygon(r.data(), static_cast<int32_t>(r.size()));
            else
                FCanvas.Polyline(r.data(), static_cast<int32_t>(r.size()));
        }
    }
}

void TPlayer::BeginPath()
{
    // A path begun earlier and not used yet is thrown away. While Recording is set, the lines and
    // shapes go into the path instead of onto the canvas.
    FPath = {};
    FPath.Recording = true;
}

void TPlayer::CloseFigure()
{
    // Adds no point: the flag makes the closing side appear when the path is stroked. After a
    // MoveTo no figure is open, so the call does nothing and an ended figure stays open.
    if (FPath.Recording && FPath.FigureOpen && !FPath.Closed.empty()) {
        FPath.Closed.back() = true;
        FPath.FigureOpen = false;
    }
}

void TPlayer::FillPath()
{
    // The fill ignores the closed flags, so figures left open are filled as if closed.
    DrawFigures(FPath.Figures, FPath.Closed, true, false);
    // Drawing uses the path up; a second fill or stroke would find no figures.
    FPath = {};
}

void TPlayer::StrokePath()
{
    DrawFigures(FPath.Figures, FPath.Closed, false, true);
    FPath = {};
}

void TPlayer::StrokeAndFillPath()
{
    // The fill closes every figure, so the outline does too.
    std::vector<bool> closed(FPath.Figures.size(), true);
    DrawFigures(FPath.Figures, closed, true, true);
    FPath = {};
}

void TPlayer::SelectClipPath(int32_t Mode)
{
    std::vector<TRegion> parts;
    size_t spans = 0;
    const TRect limit = ClipLimit();
    for (const auto& f : FPath.Figures) {
        // Cutting the figure to the box first bounds the region's rows, and with them the work in
        // SpanCount, however far the path reaches.
        const std::vector<TPoint> r = Rounded(ClipPolygon(f, limit));
        parts.push_back(CreatePolygonRgn(r.data(), static_cast<int32_t>(r.size()), FState.FillMode));
        spans += SpanCount(parts.back());
        // The running total covers the figures together, so many small ones are stopped like a
        // single large one. The path is then gone and the clip unchanged.
        if (spans > kMaxClipSpans) {
            FPath = {};
            return;
        }
    }
    FPath = {};
    // The figures join in pairs, then the pairs in pairs: each join costs what its two regions hold, so the whole
    // costs the spans times the depth, where joining each figure into all before it would cost the spans times the
    // figures. The joins are unions or exclusive ors, whose order does not change the result.
    const int32_t join = FState.FillMode == WINDING ? RGN_OR : RGN_XOR;
    // Five parts become three, then two, then one. With an odd number the last part has no partner
    // and moves to the next round as it is.
    while (parts.size() > 1) {
        std::vector<TRegion> joined((parts.size() + 1) / 2);
        for (size_t i = 0; i + 1 < parts.size(); i += 2)
            CombineRgn(joined[i / 2], parts[i], parts[i + 1], join);
        if (parts.size() % 2 == 1)
            joined.back() = std::move(parts.back());
        parts = std::move(joined);
    }
    // A path without figures gives an empty region: RGN_AND then clips everything away, while
    // RGN_OR changes nothing.
    CombineClip(parts.empty() ? TRegion() : std::move(parts.front()), Mode);
}

// Lines and shapes --------------------------------------------------------------------------------------------

void TPlayer::MoveTo(TPointD P)
{
    // The position is kept in logical units and mapped when a line uses it, so a change of mapping
    // in between also moves the start of that line.
    FState.Position = P;
    // Ends the open figure without closing it; the next line starts a new one at this position.
    FPath.FigureOpen = false;
}

void TPlayer::LineTo(TPointD P)
{
    const std::array<TPointD, 1> to = {P};
    PolylineTo(to);
}

void TPlayer::PolylineTo(std::span<const TPointD> Points)
{
    if (Points.empty())
        return;
    // A recorded line relies on AppendToFigure to add the start point if a figure has to be
    // opened. A direct drawing has no earlier points to join, so it puts the position in front
    // itself.
    if (FPath.Recording) {
        std::vector<TPointD> device;
        for (const TPointD& p : Points)
            device.push_back(ToDevice(p));
        AppendToFigure(device);
    } else {
        std::vector<TPointD> device = {ToDevice(FState.Position)};
        for (const TPointD& p : Points)
            device.push_back(ToDevice(p));
        DrawFigures({device}, {false}, false, true);
    }
    // The position moves on even if the path was full and took none of the points.
    FState.Position = Points.back();
}

void TPlayer::PolyBezierTo(std::span<const TPointD> Points)
{
    if (Points.size() < 3)
        return;
    std::vector<TPointD> device;
    for (const TPointD& p : Points)
        device.push_back(ToDevice(p));
    const TPointD from = ToDevice(FState.Position);
    // Flattening works on mapped points, so the step length is in pixels and the curve is as fine
    // as the canvas needs at any scale.
    const std::vector<TPointD> flat = FlattenBeziers(from, device, CurveBudget());
    if (FPath.Recording) {
        AppendToFigure(flat);
    } else {
        std::vector<TPointD> line = {from};
        line.insert(line.end(), flat.begin(), flat.end());
        DrawFigures({line}, {false}, false, true);
    }
    // The last point of the last whole triple: with 7 points this is index 2 * 3 - 1 = 5, and the
    // leftover seventh is ignored as it was in the flattening.
    FState.Position = Points[(Points.size() / 3) * 3 - 1];
}

void TPlayer::PolyBezier(std::span<const TPointD> Points)
{
    // Needs a start point and at least one triple. Unlike PolyBezierTo, this neither starts from
    // the current position nor moves it.
    if (Points.size() < 4)
        return;
    std::vector<TPointD> device;
    for (const TPointD& p : Points)
        device.push_back(ToDevice(p));
    std::vector<TPointD> figure = {device.front()};
    const std::vector<TPointD> flat = FlattenBeziers(device.front(), std::span(device).subspan(1), CurveBudget());
    figure.insert(figure.end(), flat.begin(), flat.end());
    if (FPath.Recording)
        AddFigure(std::move(figure), false);
    else
        DrawFigures({figure}, {false}, false, true);
}

void TPlayer::Polyline(std::span<const TPointD> Points)
{
    std::vector<TPointD> device;
    for (const TPointD& p : Points)
        device.push_back(ToDevice(p));
    // The current position is neither used nor changed, unlike in PolylineTo.
    if (FPath.Recording)
        AddFigure(std::move(device), false);
    else
        DrawFigures({device}, {false}, false, true);
}

void TPlayer::PolyPolyline(std::span<const TPointD> Points, std::span<const uint32_t> Counts)
{
    size_t at = 0;
    for (const uint32_t n : Counts) {
        // Comparing with what is left, instead of adding n to at, cannot overflow. Lines before
        // the bad count are already drawn or recorded.
        if (n > Points.size() - at)
            return;
        Polyline(Points.subspan(at, n));
        at += n;
    }
}

void TPlayer::PolyPolygon(std::span<const TPointD> Points, std::span<const uint32_t> Counts)
{
    std::vector<std::vector<TPointD>> figures;
    size_t at = 0;
    for (const uint32_t n : Counts) {
        // The figures are gathered before anything is drawn, so one bad count drops the whole
        // record, where PolyPolyline keeps its earlier lines.
        if (n > Points.size() - at)
            return;
        std::vector<TPointD> device;
        for (const TPointD& p : Points.subspan(at, n))
            device.push_back(ToDevice(p));
        figures.push_back(std::move(device));
        at += n;
    }
    if (FPath.Recording) {
        for (auto& f : figures)
            AddFigure(std::move(f), true);
        return;
    }
    // One call for the whole set lets a polygon inside another cut a hole according to the fill
    // mode.
    DrawFigures(figures, std::vector<bool>(figures.size(), true), true, true);
}

std::vector<TPointD> TPlayer::BoxOutline(TPointD A, TPointD B) const
{
    // The four corners are mapped one by one, so a rotation or shear gives the true parallelogram,
    // which two mapped corners could not describe.
    return {ToDevice(A), ToDevice({B.X, A.Y}), ToDevice(B), ToDevice({A.X, B.Y})};
}

std::vector<TPointD> TPlayer::EllipseOutline(TPointD A, TPointD B) const
{
    const TPointD c{(A.X + B.X) / 2, (A.Y + B.Y) / 2};
    const double rx = std::abs(B.X - A.X) / 2, ry = std::abs(B.Y - A.Y) / 2;
    std::vector<TPointD> out;
    // The outline is built in logical units and then mapped, so it turns and shears with the
    // mapping. The loop stops before the full turn, because the figure is closed and a repeated
    // first point would add nothing.
    for (size_t i = 0; i < kEllipseSteps; ++i) {
        const double t = 2 * std::numbers::pi * static_cast<double>(i) / kEllipseSteps;
        out.push_back(ToDevice({c.X + rx * std::cos(t), c.Y - ry * std::sin(t)}));
    }
    return out;
}

std::vector<TPointD> TPlayer::ArcOutline(TPointD A, TPointD B, TPointD Start, TPointD End, TArcKind Kind) const
{
    const TPointD c{(A.X + B.X) / 2, (A.Y + B.Y) / 2};
    const double rx = std::abs(B.X - A.X) / 2, ry = std::abs(B.Y - A.Y) / 2;
    // Radial angles to the ellipse's parameter, counter-clockwise from the start ray to the end ray.
    const auto param = [&](TPointD through) {
        const double a = RayAngle(c, through);
        // The ray's angle is not the ellipse's parameter unless the radii are equal. For rx = 2,
        // ry = 1 and a ray at 45 degrees the parameter is about 63.4 degrees; the point (2 cos t,
        // sin t) is then (0.894, 0.894), which lies on the ray. A flat box keeps the plain angle
        // and avoids dividing by zero.
        return rx > 0 && ry > 0 ? std::atan2(std::sin(a) / ry, std::cos(a) / rx) : a;
    };
    const double t0 = param(Start);
    double sweep = param(End) - t0;
    // Makes the sweep run counter-clockwise: from 90 degrees to 0 the difference is -90, which
    // becomes 270. Equal rays give a full turn, not an empty arc.
    while (sweep <= 0)
        sweep += 2 * std::numbers::pi;
    std::vector<TPointD> out;
    // With the centre as first point, closing the figure draws both straight sides of the pie. A
    // chord needs no extra point: closing joins its two ends.
    if (Kind == TArcKind::Pie)
        out.push_back(ToDevice(c));
    // Both ends of the arc are included, hence 65 points for 64 steps.
    for (size_t i = 0; i <= kEllipseSteps; ++i) {
        const double t = t0 + sweep * static_cast<double>(i) / kEllipseSteps;
        out.push_back(ToDevice({c.X + rx * std::cos(t), c.Y - ry * std::sin(t)}));
    }
    return out;
}

void TPlayer::Rectangle(TPointD A, TPointD B)
{
    if (FPath.Recording) {
        AddFigure(BoxOutline(A, B), true);
        return;
    }
    // The canvas call takes two corners and can draw just upright boxes, so a turned one goes out
    // as a polygon of four mapped corners.
    if (IsTurned()) {
        DrawFigures({BoxOutline(A, B)}, {true}, true, true);
        return;
    }
    SyncClip();
    ApplyPen();
    ApplyBrush();
    if (!PenDraws())
        FCanvas.GetPen()->SetStyle(psClear);
    const TPoint a = ToPixel(A), b = ToPixel(B);
    FCanvas.Rectangle(a.X, a.Y, b.X, b.Y);
}

void TPlayer::RoundRect(TPointD A, TPointD B, TPointD Corner)
{
    if (FPath.Recording || IsTurned()) {
        Rectangle(A, B); // the corners' rounding is left out where the mapping turns or a path records it
        return;
    }
    SyncClip();
    ApplyPen();
    ApplyBrush();
    const TPoint a = ToPixel(A), b = ToPixel(B);
    // The corner size is a length and not a place, so it is scaled without the mapping's offsets.
    FCanvas.RoundRect(a.X, a.Y, b.X, b.Y, static_cast<int32_t>(std::lround(Clamp(Corner.X * ScaleX()))),
                      static_cast<int32_t>(std::lround(Clamp(Corner.Y * ScaleY()))));
}

void TPlayer::Ellipse(TPointD A, TPointD B)
{
    if (FPath.Recording) {
        AddFigure(EllipseOutline(A, B), true);
        return;
    }
    // A turned ellipse is drawn as a 64-sided polygon, since the canvas call knows just the
    // upright box around it.
    if (IsTurned()) {
        DrawFigures({EllipseOutline(A, B)}, {true}, true, true);
        return;
    }
    SyncClip();
    ApplyPen();
    ApplyBrush();
    const TPoint a = ToPixel(A), b = ToPixel(B);
    FCanvas.Ellipse(a.X, a.Y, b.X, b.Y);
}

void TPlayer::ArcShape(TArcKind Kind, TPointD A, TPointD B, TPointD Start, TPointD End)
{
    if (FPath.Recording || IsTurned()) {
        std::vector<TPointD> outline = ArcOutline(A, B, Start, End, Kind);
        // An arc is an open line without a fill; a chord and a pie are closed and filled. One flag
        // therefore serves for both closing and filling in DrawFigures.
        const bool closed = Kind != TArcKind::Arc;
        if (FPath.Recording)
            AddFigure(std::move(outline), closed);
        else
            DrawFigures({outline}, {closed}, closed, true);
        return;
    }
    SyncClip();
    ApplyPen();
    ApplyBrush();
    // Start and end are mapped as points like the corners. They need not lie on the ellipse: they
    // give the directions of the rays from its centre.
    const TPoint a = ToPixel(A), b = ToPixel(B), s = ToPixel(Start), e = ToPixel(End);
    switch (Kind) {
    case TArcKind::Arc:
        FCanvas.Arc(a.X, a.Y, b.X, b.Y, s.X, s.Y, e.X, e.Y);
        break;
    case TArcKind::Chord:
        FCanvas.Chord(a.X, a.Y, b.X, b.Y, s.X, s.Y, e.X, e.Y);
        break;
    case TArcKind::Pie:
        FCanvas.Pie(a.X, a.Y, b.X, b.Y, s.X, s.Y, e.X, e.Y);
        break;
    }
}

void TPlayer::SetPixel(TPointD P, TColor Color)
{
    const TPoint p = ToPixel(P);
    // The clip is tested here against the state itself, so this method does not need SyncClip.
    if (FState.Clip && !FState.Clip->Contains(p.X, p.Y))
        return;
    FCanvas.SetPixel(p.X, p.Y, Color);
}

void TPlayer::PatBlt(TPointD A, TPointD B, uint32_t Rop)
{
    static constexpr uint32_t PATCOPY = 0x00F00021;
    TColor colour;
    // Just results of a single colour are drawn: PATCOPY with a solid brush, or plain black or
    // white whatever the brush is. PATCOPY with a hatched or hollow brush falls through to the
    // return.
    if (Rop == PATCOPY && FState.Brush.Style == BS_SOLID)
        colour = FState.Brush.Color;
    else if (Rop == BLACKNESS)
        colour = 0;
    else if (Rop == WHITENESS)
        colour = 0xFFFFFF;
    else
        return; // the other pattern operations are not drawn
    SyncClip();
    const TPoint a = ToPixel(A), b = ToPixel(B);
    TBrush& brush = *FCanvas.GetBrush();
    brush.SetBitmap(nullptr);
    brush.SetStyle(bsSolid);
    brush.SetColor(colour);
    // A negative size or a mirrored mapping swaps the corners, so they are sorted into a proper
    // rectangle.
    FCanvas.FillRect(::Rect(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)));
}

// Text ----------------------------------------------------------------------------------------------------------

namespace {

// The face a metafile names when the platform has it, else "Arial" (which the platform maps to its sans-serif
// face): each new unknown name would have the font system search and keep a substitute, and a damaged file can
// name thousands.
std::string KnownFace(const std::string& face)
{
    // The list is fetched at the first call and kept for the life of the process, so fonts added
    // later are not seen.
    static const QStringList families = QFontDatabase::families();
    if (face.empty() || !families.contains(QString::fromStdString(face), Qt::CaseInsensitive))
        return "Arial";
    return face;
}

struct TVisibleText
{
    std::string Text;
    // Kept in 64 bits while the line is measured, because alignment can move the start of a long
    // line far to the left.
    int64_t X = 0;
};

// The letters of a line starting at X that reach into Left .. Right, and where the first of them starts: the line
// cut at code points by the widths of its beginnings (which grow with each letter).
TVisibleText VisibleText(const TFont& Font, const std::string& Utf8, int64_t X, int64_t Left, int64_t Right)
{
    // Holds the byte offset of each code point and, at the end, the length of the text: the bytes
    // 61 C3 A9 give 0, 1, 3. Cutting at these offsets never splits a character, and the last entry
    // lets widthTo measure the whole line.
    std::vector<size_t> starts;
    for (size_t i = 0; i < Utf8.size(); ++i)
        if ((static_cast<uint8_t>(Utf8[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    starts.push_back(Utf8.size());
    const auto widthTo = [&](size_t k) {
        return static_cast<int64_t>(qm::TextExtent(Font, Utf8.substr(0, starts[k])).cx);
    };
    // The last beginning that ends left of Left, and the first that reaches Right.
    size_t lo = 0, hi = starts.size() - 1;
    while (lo < hi) {
        // Rounded up because the search keeps mid as its new lower end; rounded down, it would
        // never finish once lo and hi were neighbours. Halving means a line of 1000 letters is
        // measured about ten times for this end.
        const size_t mid = (lo + hi + 1) / 2;
        (X + widthTo(mid) <= Left) ? lo = mid : hi = mid - 1;
    }
    const size_t first = lo;
    lo = first;
    hi = starts.size() - 1;
    while (lo < hi) {
        // Here mid becomes the upper end, so it is rounded down for the same reason.
        const size_t mid = (lo + hi) / 2;
        (X + widthTo(mid) >= Right) ? hi = mid : lo = mid + 1;
    }
    const size_t last = std::max(lo, first);
    // The text handed back starts at the width of what was cut off in front of it. The clamp below
    // makes the later cast to int32_t fit.
    const int64_t at = X + (first == 0 ? 0 : widthTo(first));
    return {Utf8.substr(starts[first], starts[last] - starts[first]), std::clamp<int64_t>(at, -(1 << 24), 1 << 24)};
}

} // namespace

void TPlayer::Text(TPointD At, const std::string& Utf8, uint32_t Options, const TPointD* RectA, const TPointD* RectB)
{
    SyncClip();
    TFont& font = *FCanvas.GetFont();
    const TLogFont& f = FState.Font;
    font.SetName(KnownFace(f.Face));
    // Negative heights are character heights, positive ones cell heights; 0 asks for the default size. Letters
    // many times the canvas's size are drawn at a size that still covers it.
    const qm::TPixelSurface surface = FCanvas.GetSurface();
    // On a canvas of 800 by 600 the limit is 4 * 800 + 64 = 3264 pixels; on larger ones it stops
    // at 4096.
    const double largest = std::min(4096.0, 4.0 * std::max(surface.Width, surface.Height) + 64);
    const double pixels = std::min(std::abs(f.Height) * ScaleY(), largest);
    const auto height = static_cast<int32_t>(std::lround(pixels));
    // The sign of the record's height is carried over, since it tells the two kinds of height
    // apart. A height that rounds to 0 pixels takes the default too, as 0 would otherwise change
    // its meaning.
    font.SetHeight(f.Height == 0 || height == 0 ? -12 : (f.Height < 0 ? -height : height));
    TFontStyles styles;
    // The canvas font knows just plain and bold, so weights from 600 upwards count as bold.
    if (f.Weight >= 600)
        styles.Include(fsBold);
    if (f.Italic)
        styles.Include(fsItalic);
    if (f.Underline)
        styles.Include(fsUnderline);
    if (f.StrikeOut)
        styles.Include(fsStrikeOut);
    font.SetStyle(styles);
    font.SetColor(FState.TextColor);

    std::optional<TRect> box;
    if (RectA != nullptr && RectB != nullptr) {
        const TPoint a = ToPixel(*RectA), b = ToPixel(*RectB);
        box = ::Rect(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y));
    }
    TBrush& brush = *FCanvas.GetBrush();
    brush.SetBitmap(nullptr);
    // The rectangle is filled before the text and does not depend on it, so it appears even when
    // the text is empty or out of sight.
    if (box && (Options & ETO_OPAQUE) != 0) {
        brush.SetStyle(bsSolid);
        brush.SetColor(FState.BkColor);
        FCanvas.FillRect(*box);
    }
    // With TA_UPDATECP the text starts at the current position and At is ignored.
    const bool fromPosition = (FState.TextAlign & TA_UPDATECP) != 0;
    const TPoint at = ToPixel(fromPosition ? FState.Position : At);
    // Measured after name, height and style are set, since the alignment below depends on the
    // width in this very font.
    const TSize extent = qm::TextExtent(font, Utf8);
    int64_t x = at.X, y = at.Y;
    // TA_CENTER contains the bit of TA_RIGHT, and TA_BASELINE that of TA_BOTTOM. So the wider
    // value is compared in full and tested first; a plain bit test would take right-aligned text
    // for centred.
    if ((FState.TextAlign & TA_CENTER) == TA_CENTER)
        x -= extent.cx / 2;
    else if ((FState.TextAlign & TA_RIGHT) != 0)
        x -= extent.cx;
    if ((FState.TextAlign & TA_BASELINE) == TA_BASELINE)
        y -= qm::GetTextMetrics(font).tmAscent;
    else if ((FState.TextAlign & TA_BOTTOM) != 0)
        y -= extent.cy;
    // The brush now carries the text's own background. This has to follow the rectangle's fill,
    // which used the same brush.
    brush.SetStyle(FState.BkMode == OPAQUE ? bsSolid : bsClear);
    brush.SetColor(FState.BkColor);
    const bool clipped = box && (Options & ETO_CLIPPED) != 0;
    // The platform's text drawing lays out the whole line at once: only the letters that can reach the canvas
    // (or the clip rectangle) are handed to it, placed where they stand in the line.
    int64_t left = 0, right = surface.Width;
    if (clipped) {
        left = std::max<int64_t>(left, box->Left);
        right = std::min<int64_t>(right, box->Right);
    }
    // A line wholly outside the canvas or the clip rectangle is not drawn, which also spares the
    // measuring in VisibleText.
    if (y + extent.cy > 0 && y < surface.Height && x + extent.cx > left && x < right) {
        // One line height is added on both sides, so that letters reaching past their own width,
        // such as slanted ones, are not lost at the edge.
        const TVisibleText shown = VisibleText(font, Utf8, x, left - extent.cy, right + extent.cy);
        qm::TextOut(FCanvas, font, static_cast<int32_t>(shown.X), static_cast<int32_t>(y), shown.Text,
                    clipped ? &*box : nullptr);
    }
    // The width is in pixels and the position in logical units: 50 pixels at a scale of 2 move it
    // by 25. This happens even if nothing was visible, so that the next text follows on correctly.
    // The test keeps a collapsed mapping from dividing by zero.
    if (fromPosition && ScaleX() > 0)
        FState.Position.X += extent.cx / ScaleX();
}

// Bitmaps -------------------------------------------------------------------------------------------------------

bool TPlayer::StretchDIB(std::span<const uint8_t> Header, std::span<const uint8_t> Bits, int32_t XSrc, int32_t YSrc,
                         int32_t SrcWidth, int32_t SrcHeight, TPointD DestA, TPointD DestB, uint32_t Rop)
{
    const TRecord h(Header);
    // The header gives its own size, which must cover the 40 bytes read below and lie within the
    // data. False means a malformed bitmap; true also covers a well-formed one that is skipped.
    if (!h.Has(0, 40) || h.U32(0) < 40 || h.U32(0) > Header.size())
        return false;
    TBitmapInfoHeader info;
    // The fields are copied into a plain 40-byte header, so a longer one in the file is accepted
    // and its extra fields are ignored. The colour table is still looked for after the header's
    // real size.
    info.biSize = 40;
    info.biWidth = h.I32(4);
    info.biHeight = h.I32(8);
    info.biPlanes = 1;
    info.biBitCount = h.U16(14);
    info.biCompression = h.U32(16);
    info.biClrUsed = h.U32(32);
    // A negative height marks rows stored from the top down, so its sign stays in info and the
    // size is taken here. In 64 bits even the lowest int32_t can be negated, and width * height
    // cannot overflow.
    const int64_t width = info.biWidth, height = std::abs(static_cast<int64_t>(info.biHeight));
    static constexpr std::array<uint16_t, 6> kDepths = {1, 4, 8, 16, 24, 32};
    if (width <= 0 || height == 0 || width * height > (int64_t{1} << 28) ||
        std::find(kDepths.begin(), kDepths.end(), info.biBitCount) == kDepths.end())
        return false;
    if (info.biCompression != BI_RGB)
        return true; // compressed and bit-field bitmaps are not drawn; the records after them still are
    // A count of 0 stands for a full table: 16 colours at 4 bits, 256 at 8. Above 8 bits the
    // pixels hold their colours themselves and no table is read.
    const size_t tableLen =
        info.biBitCount <= 8 ? (info.biClrUsed != 0 ? info.biClrUsed : size_t{1} << info.biBitCount) : 0;
    if (tableLen > 256)
        return false;
    const size_t tableAt = h.U32(0);
    if (!h.Has(tableAt, tableLen * 4))
        return false;
    // Table entries are stored as blue, green, red and a fourth byte, which is set to 0 here.
    std::vector<TRGBQuad> colours(tableLen);
    for (size_t i = 0; i < tableLen; ++i)
        colours[i] = {h.U8(tableAt + 4 * i), h.U8(tableAt + 4 * i + 1), h.U8(tableAt + 4 * i + 2), 0};
    // Rows are padded to whole groups of four bytes: 5 pixels at 24 bits are 120 bits, which take
    // 16 bytes.
    const int64_t stride = ((width * info.biBitCount + 31) / 32) * 4;
    // Holds for the whole bitmap, so the row loops below can read any row and pixel without
    // further tests.
    if (static_cast<uint64_t>(stride * height) > Bits.size())
        return false;

    // 16 and 32-bit rows are widened to 24 bits, the deepest the canvas copies from.
    std::vector<uint8_t> widened;
    const void* bits = Bits.data();
    if (info.biBitCount == 16 || info.biBitCount == 32) {
        const int64_t outStride = ((width * 24 + 31) / 32) * 4;
        widened.assign(static_cast<size_t>(outStride * height), 0);
        for (int64_t y = 0; y < height; ++y) {
            const uint8_t* in = Bits.data() + y * stride;
            uint8_t* out = widened.data() + y * outStride;
            for (int64_t x = 0; x < width; ++x) {
                if (info.biBitCount == 32) {
                    // The first three bytes are blue, green and red in both formats; the fourth is
                    // dropped.
                    std::copy_n(in + 4 * x, 3, out + 3 * x);
                } else {
                    // 5 bits a channel, widened by repeating the top bits
                    const uint32_t v = in[2 * x] | (in[2 * x + 1] << 8);
                    // Repeating the top bits makes the range end at full brightness: 31 becomes
                    // 248 | 7 = 255, where a plain shift would stop at 248. 16 becomes 128 | 4 =
                    // 132.
                    const auto wide = [](uint32_t c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); };
                    out[3 * x] = wide(v & 31);
                    out[3 * x + 1] = wide((v >> 5) & 31);
                    out[3 * x + 2] = wide((v >> 10) & 31);
                }
            }
        }
        // The header must describe the rows now in widened. The height keeps its sign, so the row
        // order is still told correctly. The vector is declared outside this block because the
        // drawing call reads from it.
        info.biBitCount = 24;
        bits = widened.data();
    }
    SyncClip();
    const TPoint a = ToPixel(DestA), b = ToPixel(DestB);
    // The extent keeps its sign, so a mirrored mapping reaches the drawing call as a negative
    // width or height.
    const auto extent = [](int32_t from, int32_t to) {
        return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(to) - from, -(1 << 30), 1 << 30));
    };
    ::StretchDIBits(FCanvas, a.X, a.Y, extent(a.X, b.X), extent(a.Y, b.Y), XSrc, YSrc, SrcWidth, SrcHeight, bits, info,
                    colours, DIB_RGB_COLORS, Rop);
    return true;
}

} // namespace qm::metafile
