// The frame procedures that draw the next picture through a clip region: curved wipes, bars, shreds, speckles,
// triangles, sweeps, rotating shapes, grids, blinds and rectangles.
#include "core/base/pixel_routines.h"
#include "view/transitions/transition_frame.h"
#include "view/transitions/transition_regions.h"

#include <cmath>
#include <initializer_list>
#include <numbers>

using qm::TEffectFrame;

namespace {

// Starts from a default region and ORs each part into it, so overlapping parts count once and an
// empty list returns the default region. The callers hand in temporaries that live until the call
// ends, and the parts are only read.
qm::TRegion Union(std::initializer_list<qm::TRegion> parts)
{
    qm::TRegion out;
    for (const qm::TRegion& part : parts)
        out.Combine(part, RGN_OR);
    return out;
}

// A sector from twelve o'clock, Direction 1 clockwise and -1 counter-clockwise on screen, p arc points for p %.
void Sweep(TEffectFrame& f, int32_t direction)
{
    // At 0 % the start and end angles would be equal and there would be no arc points to build a
    // polygon from, so Clip is not called at all on that frame.
    if (f.p == 0)
        return;
    const int32_t cx = f.W / 2;
    const int32_t cy = f.H / 2;
    // The radius is the distance from the centre to the corner at the origin, rounded up: a 300 by
    // 400 frame has its centre at (150, 200) and gets 250. Converting to double before multiplying
    // keeps the squares out of 32-bit integer arithmetic.
    const int32_t radius = CVCeil(std::sqrt(static_cast<double>(cx) * cx + static_cast<double>(cy) * cy));
    // Screen y grows downwards, so minus a quarter turn points straight up.
    const double start = -std::numbers::pi / 2;
    // A full turn is 2 * pi, hence pi / 50 for each per cent: at p = 25 the end lies pi / 2 from
    // the start, a quarter of the circle. The sign of direction decides to which side of twelve
    // o'clock the end angle moves.
    f.Clip(qm::SectorRegion(cx, cy, radius, f.p, start, start + direction * f.p * std::numbers::pi / 50));
}

// Turns a polygon about (cx, cy) and makes a region of it. Taking the array by reference lets the
// compiler deduce Count, so both calls below get the true number of points and a pointer cannot be
// passed by mistake.
template <size_t Count>
qm::TRegion Rotated(TPoint (&points)[Count], int32_t cx, int32_t cy, int32_t percent)
{
    // The points are turned in place, so this must come before the polygon is created, and the
    // caller's array no longer holds the upright shape afterwards. The angle is percent / 100 of a
    // full turn: 50 gives pi, and 100 brings the shape back to its upright position.
    RotatePoints(points, static_cast<int32_t>(Count), cx, cy, percent * std::numbers::pi / 50);
    return CreatePolygonRgn(points, static_cast<int32_t>(Count), WINDING);
}

// Cells per side of the grids: half of u, at least 1 (u is 0 on frames whose longer side is below 45 pixels).
int32_t GridCount(int32_t u)
{
    // For example, u = 9 gives 4 and u = 1 stays 1, while u = 0 passes through the second branch
    // as 0 and is raised to 1 by the outer max. The grid effects divide by this result, so it must
    // not be zero.
    return std::max(u > 1 ? u / 2 : u, 1);
}

// A period of Size / Divisor pixels, at least 1 so that the strips always advance.
int32_t Period(int32_t size, int32_t divisor)
{
    // The division truncates: 100 pixels with a divisor of 8 give 12, and 5 pixels with the same
    // divisor give 0, which becomes 1. The divisor itself must not be zero, which is why callers
    // pass U() and not the raw u.
    return std::max(size / divisor, 1);
}

// Strips of period q opening from the top (left) edge of each period: p % of the period is open.
void AddRowStrips(qm::TRegion& region, const TEffectFrame& f, int32_t q)
{
    // The loop runs to the frame's edge, not for a fixed number of strips, so the remainder of a
    // truncated period is served too: H = 100 and q = 12 add a ninth strip at 96. With p = 50 the
    // strips are 0 to 6, 12 to 18 and so on; at p = 100 each one ends where the next begins. The
    // last may reach past H. A q of zero or less would never end the loop.
    for (int32_t top = 0; top < f.H; top += q)
        region.AddRect(0, top, f.W, top + f.p * q / 100);
}

// The same scheme as AddRowStrips turned by a quarter: full-height strips, each anchored at the
// left edge of its period. It also needs q to be at least 1.
void AddColumnStrips(qm::TRegion& region, const TEffectFrame& f, int32_t q)
{
    for (int32_t left = 0; left < f.W; left += q)
        region.AddRect(left, 0, left + f.p * q / 100, f.H);
}

// Uneven blinds: the period is the progress itself.
void AddStripsFromLeft(qm::TRegion& region, const TEffectFrame& f)
{
    // Both the spacing and the open share grow with the progress, so strips become fewer and
    // wider. With W = 200, p = 25 and px = 50 they are 0 to 12, 50 to 62, 100 to 112 and 150 to
    // 162. The minimum of 1 keeps the loop advancing while px is still 0.
    AddColumnStrips(region, f, std::max(f.px, 1));
}

// The vertical counterpart of AddStripsFromLeft: the period comes from py, and each strip hangs
// from the top of its period.
void AddStripsFromTop(qm::TRegion& region, const TEffectFrame& f)
{
    AddRowStrips(region, f, std::max(f.py, 1));
}

// Mirror image of AddStripsFromLeft. It has a loop of its own because the periods are counted from
// the right edge, so a partial period ends up at the left side of the frame.
void AddStripsFromRight(qm::TRegion& region, const TEffectFrame& f)
{
    const int32_t q = std::max(f.px, 1);
    // With W = 200, p = 25 and px = 50 the strips are 188 to 200, 138 to 150, 88 to 100 and 38 to
    // 50. When q divides W evenly there is one more pass with right = 0, whose rectangle lies
    // wholly outside the frame.
    for (int32_t right = f.W; right >= 0; right -= q)
        region.AddRect(right - f.p * q / 100, 0, right, f.H);
}

// Works like AddStripsFromRight on rows: periods are counted upwards from the bottom edge, and
// each strip grows upwards from the lower end of its period.
void AddStripsFromBottom(qm::TRegion& region, const TEffectFrame& f)
{
    const int32_t q = std::max(f.py, 1);
    for (int32_t bottom = f.H; bottom >= 0; bottom -= q)
        region.AddRect(0, bottom - f.p * q / 100, f.W, bottom);
}

// Bands (rows) and columns centred in each period of H / u (W / u), growing to the period's full size.
void AddBands(qm::TRegion& region, const TEffectFrame& f)
{
    const int32_t q = Period(f.H, f.U());
    // Half the height of a band, hence 200 and not 100: q = 12 gives 3 at p = 50 and 6 at p = 100.
    const int32_t h = f.p * q / 200;
    // Band centres lie at q / 2 + k * q, so q = 12 and h = 3 give 3 to 9, 15 to 21 and so on. The
    // test looks at the band's top edge, not its centre, so a band centred below the frame joins
    // once it has grown enough: with H = 100 the one centred at 102 is added from h = 3, when its
    // top reaches 99.
    for (int32_t k = 0; q / 2 + k * q - h < f.H; ++k)
        region.AddRect(0, q / 2 + k * q - h, f.W, q / 2 + k * q + h);
}

// AddBands with the axes exchanged: the period comes from the width, and h is half of a column's
// width.
void AddColumns(qm::TRegion& region, const TEffectFrame& f)
{
    const int32_t q = Period(f.W, f.U());
    const int32_t h = f.p * q / 200;
    for (int32_t k = 0; q / 2 + k * q - h < f.W; ++k)
        region.AddRect(q / 2 + k * q - h, 0, q / 2 + k * q + h, f.H);
}

} // namespace

// Curved and circular wipes: a growing rounded rectangle.
void Effect058(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    // The effects in this file share this pattern: the frame object is built from the arguments,
    // and the region is then given in its coordinates, with (0, 0) at the top left and W by H as
    // the size. The unnamed bitmap is part of the common signature and is not used by any of them.
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // Only the right edge of the shape enters the frame; top and bottom lie 5 pixels outside. The
    // corner ellipses are 2 * W wide, so the curve takes up the last W pixels before the right
    // edge. That is why px is doubled: when px equals W the edge is at 2 * W, the curve starts at
    // W, and the frame lies wholly within the straight part.
    f.Clip(CreateRoundRectRgn(-2 * f.W, -5, 2 * f.px, f.H + 5, 2 * f.W, 2 * f.W));
}

// Effect058 mirrored: the right edge is fixed far outside at 3 * W, and the curved left edge moves
// from W towards -W.
void Effect059(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(CreateRoundRectRgn(f.W - 2 * f.px, -5, 3 * f.W, f.H + 5, 2 * f.W, 2 * f.W));
}

// The curved edge moves downwards here. The side edges are kept 5 pixels outside the frame, and
// the ellipse size is taken from H because the curve must clear the height.
void Effect069(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(CreateRoundRectRgn(-5, -2 * f.H, f.W + 5, 2 * f.py, 2 * f.H, 2 * f.H));
}

// Effect069 mirrored, with the curved edge rising from the bottom.
void Effect070(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(CreateRoundRectRgn(-5, f.H - 2 * f.py, f.W + 5, 3 * f.H, 2 * f.H, 2 * f.H));
}

// Grows out of the top left corner. Both far edges move, so the rounded lower right corner is what
// is seen. When px = W and py = H that corner's ellipse is centred on (W, H), which leaves the
// whole frame inside the shape.
void Effect080(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(CreateRoundRectRgn(-2 * f.W, -2 * f.H, 2 * f.px, 2 * f.py, 2 * f.W, 2 * f.H));
}

// The same growth as Effect080, but out of the top right corner.
void Effect081(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(CreateRoundRectRgn(f.W - 2 * f.px, -2 * f.H, 3 * f.W, 2 * f.py, 2 * f.W, 2 * f.H));
}

// The same growth as Effect080, but out of the bottom left corner.
void Effect082(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(CreateRoundRectRgn(-2 * f.W, f.H - 2 * f.py, 2 * f.px, 3 * f.H, 2 * f.W, 2 * f.H));
}

// Grows out of the bottom right corner, with the fixed edges at 3 * W and 3 * H beyond the frame.
void Effect083(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(CreateRoundRectRgn(f.W - 2 * f.px, f.H - 2 * f.py, 3 * f.W, 3 * f.H, 2 * f.H, 2 * f.H));
}

void Effect084(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // The shape is 2 * px by 2 * py about the centre, and its corner ellipses measure 9 / 5 of px
    // and py, that is 90 % of each side, so it looks almost like an ellipse. It has to outgrow the
    // frame to fill the corners: with px = W it runs from -W / 2 to 3 * W / 2.
    f.Clip(
        CreateRoundRectRgn(f.W / 2 - f.px, f.H / 2 - f.py, f.W / 2 + f.px, f.H / 2 + f.py, 9 * f.px / 5, 9 * f.py / 5));
}

void Effect085(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // CombineRgn writes its result into a region that already exists, so the destination is
    // declared first.
    qm::TRegion region;
    // Closes in from the outside: the next picture shows where the frame and a shrinking rounded
    // shape do not overlap. With px = 0 and py = 0 the shape runs from -W / 2 to 3 * W / 2 and
    // swallows the frame, so XOR leaves only parts outside it. With px = W and py = H the shape
    // has shrunk to nothing at the centre and the whole frame remains.
    CombineRgn(region, CreateRectRgn(0, 0, f.W, f.H),
               CreateRoundRectRgn(f.px - f.W / 2, f.py - f.H / 2, 3 * f.W / 2 - f.px, 3 * f.H / 2 - f.py,
                                  9 * (f.W - f.px) / 5, 9 * (f.H - f.py) / 5),
               RGN_XOR);
    f.Clip(region);
}

// Bars and crisscross wipes.
void Effect061(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // The bar effects differ only in the last two arguments and in how progress is passed. Where
    // neither of those arguments is 3, px and py are doubled; where either one is 3, they go in as
    // they are. Keep the two in step when adding a combination.
    f.Clip(qm::BarsRegion(2 * f.px, 2 * f.py, f.W, f.H, f.u, 2, 0));
}

void Effect060(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::BarsRegion(2 * f.px, 2 * f.py, f.W, f.H, f.u, 1, 0));
}

void Effect072(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::BarsRegion(2 * f.px, 2 * f.py, f.W, f.H, f.u, 0, 2));
}

void Effect071(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::BarsRegion(2 * f.px, 2 * f.py, f.W, f.H, f.u, 0, 1));
}

// The values 4 and 5 follow the same doubled progress as 1 and 2, and are combined only with 0 or
// with each other in these effects.
void Effect062(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::BarsRegion(2 * f.px, 2 * f.py, f.W, f.H, f.u, 4, 0));
}

void Effect063(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::BarsRegion(2 * f.px, 2 * f.py, f.W, f.H, f.u, 5, 0));
}

void Effect073(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::BarsRegion(2 * f.px, 2 * f.py, f.W, f.H, f.u, 0, 4));
}

void Effect074(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::BarsRegion(2 * f.px, 2 * f.py, f.W, f.H, f.u, 0, 5));
}

void Effect064(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // Here u is passed as 0 as well, as in Effect075 and Effect098, the other calls in which 3 is
    // not paired with 1 or 2.
    f.Clip(qm::BarsRegion(f.px, f.py, f.W, f.H, 0, 3, 0));
}

void Effect075(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::BarsRegion(f.px, f.py, f.W, f.H, 0, 0, 3));
}

void Effect089(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::BarsRegion(2 * f.px, 2 * f.py, f.W, f.H, f.u, 2, 2));
}

void Effect087(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::BarsRegion(2 * f.px, 2 * f.py, f.W, f.H, f.u, 1, 2));
}

void Effect088(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::BarsRegion(2 * f.px, 2 * f.py, f.W, f.H, f.u, 2, 1));
}

void Effect086(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::BarsRegion(2 * f.px, 2 * f.py, f.W, f.H, f.u, 1, 1));
}

void Effect090(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::BarsRegion(2 * f.px, 2 * f.py, f.W, f.H, f.u, 4, 4));
}

void Effect092(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::BarsRegion(2 * f.px, 2 * f.py, f.W, f.H, f.u, 5, 4));
}

void Effect091(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::BarsRegion(2 * f.px, 2 * f.py, f.W, f.H, f.u, 4, 5));
}

void Effect093(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::BarsRegion(2 * f.px, 2 * f.py, f.W, f.H, f.u, 5, 5));
}

// A mixed pair: the 3 calls for undoubled progress, while the 2 beside it still gets the real u,
// unlike the calls that use 3 alone.
void Effect097(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::BarsRegion(f.px, f.py, f.W, f.H, f.u, 3, 2));
}

void Effect096(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::BarsRegion(f.px, f.py, f.W, f.H, f.u, 3, 1));
}

void Effect095(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::BarsRegion(f.px, f.py, f.W, f.H, f.u, 2, 3));
}

void Effect098(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::BarsRegion(f.px, f.py, f.W, f.H, 0, 3, 3));
}

void Effect094(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::BarsRegion(f.px, f.py, f.W, f.H, f.u, 1, 3));
}

void Effect099(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    qm::TRegion region;
    // Two complete bar regions are built from the same progress and intersected, so a pixel
    // changes only where both the 1, 1 and the 2, 2 patterns are open. Both must be given the same
    // doubled px and py to advance together.
    CombineRgn(region, qm::BarsRegion(2 * f.px, 2 * f.py, f.W, f.H, f.u, 1, 1),
               qm::BarsRegion(2 * f.px, 2 * f.py, f.W, f.H, f.u, 2, 2), RGN_AND);
    f.Clip(region);
}

// Shreds.
void Effect066(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // Unlike the bar effects, the shred effects pass progress undoubled for every combination and
    // have no u argument; only the last two numbers tell them apart.
    f.Clip(qm::ShredsRegion(f.px, f.py, f.W, f.H, 2, 0));
}

void Effect065(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::ShredsRegion(f.px, f.py, f.W, f.H, 1, 0));
}

void Effect077(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::ShredsRegion(f.px, f.py, f.W, f.H, 0, 2));
}

void Effect076(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::ShredsRegion(f.px, f.py, f.W, f.H, 0, 1));
}

void Effect103(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::ShredsRegion(f.px, f.py, f.W, f.H, 2, 2));
}

void Effect101(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::ShredsRegion(f.px, f.py, f.W, f.H, 1, 2));
}

void Effect102(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::ShredsRegion(f.px, f.py, f.W, f.H, 2, 1));
}

void Effect100(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::ShredsRegion(f.px, f.py, f.W, f.H, 1, 1));
}

void Effect105(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::ShredsRegion(f.px, f.py, f.W, f.H, 2, 3));
}

void Effect104(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::ShredsRegion(f.px, f.py, f.W, f.H, 1, 3));
}

void Effect107(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::ShredsRegion(f.px, f.py, f.W, f.H, 3, 2));
}

void Effect106(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::ShredsRegion(f.px, f.py, f.W, f.H, 3, 1));
}

// In the shred effects 4 is paired only with itself or with 0, while 1, 2 and 3 are also mixed
// with one another.
void Effect109(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::ShredsRegion(f.px, f.py, f.W, f.H, 4, 4));
}

void Effect108(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::ShredsRegion(f.px, f.py, f.W, f.H, 3, 3));
}

void Effect079(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::ShredsRegion(f.px, f.py, f.W, f.H, 0, 4));
}

void Effect068(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::ShredsRegion(f.px, f.py, f.W, f.H, 4, 0));
}

void Effect078(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::ShredsRegion(f.px, f.py, f.W, f.H, 0, 3));
}

void Effect067(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::ShredsRegion(f.px, f.py, f.W, f.H, 3, 0));
}

// Speckled wipes.
void Effect124(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // The four speckle effects each set just one of the last two arguments, to 1 or 2, and leave
    // the other at 0.
    f.Clip(qm::SpecklesRegion(f.px, f.py, f.W, f.H, 2, 0));
}

void Effect123(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::SpecklesRegion(f.px, f.py, f.W, f.H, 1, 0));
}

void Effect126(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::SpecklesRegion(f.px, f.py, f.W, f.H, 0, 2));
}

void Effect125(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::SpecklesRegion(f.px, f.py, f.W, f.H, 0, 1));
}

// Diagonal wipes and sweeps: triangles.
void Effect110(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // The legs are doubled so that the slanted side can pass the far corner. At px = W / 2 and py
    // = H / 2 it lies on the frame's diagonal, with half the picture replaced; at px = W and py =
    // H it runs from (2 * W, 0) to (0, 2 * H), through (W, H), and the frame is covered.
    f.Clip(qm::TriangleRegion({0, 0}, {2 * f.px, 0}, {0, 2 * f.py}));
}

// Effect110 mirrored: the right angle is at the top right corner and the legs run left and down.
void Effect111(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::TriangleRegion({f.W, 0}, {f.W - 2 * f.px, 0}, {f.W, 2 * f.py}));
}

// Effect110 flipped: the right angle is at the bottom left corner and the legs run right and up.
void Effect112(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::TriangleRegion({0, f.H}, {2 * f.px, f.H}, {0, f.H - 2 * f.py}));
}

// The right angle is at the bottom right corner, so the slanted side travels towards the top left.
void Effect113(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Clip(qm::TriangleRegion({f.W, f.H}, {f.W - 2 * f.px, f.H}, {f.W, f.H - 2 * f.py}));
}

void Effect115(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // Two wedges hinged at opposite corners: the first at (0, 0) opens down along the right edge,
    // the second at (W, H) opens up along the left edge. At py = H both slanted sides meet on the
    // diagonal from (0, 0) to (W, H). No doubling is needed, as each wedge fills only half the
    // frame.
    f.Clip(Union({qm::TriangleRegion({f.W, 0}, {0, 0}, {f.W, f.py}),
                  qm::TriangleRegion({f.W, f.H}, {0, f.H}, {0, f.H - f.py})}));
}

void Effect114(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // The same two hinges as in Effect115, but the wedges start from the left and right edges and
    // open along the bottom and the top, so px drives them.
    f.Clip(Union({qm::TriangleRegion({0, f.H}, {0, 0}, {f.px, f.H}),
                  qm::TriangleRegion({f.W, f.H}, {f.W, 0}, {f.W - f.px, 0})}));
}

void Effect116(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    const TPoint c{f.W / 2, f.H / 2};
    // A pinwheel of four triangles with their tips at the centre. Their bases grow clockwise: up
    // the left edge, right along the top, left along the bottom and down the right edge. At full
    // progress each base spans its edge and ends at the corner where the next one began.
    f.Clip(Union({qm::TriangleRegion(c, {0, f.H}, {0, f.H - f.py}), qm::TriangleRegion({0, 0}, {f.px, 0}, c),
                  qm::TriangleRegion({f.W - f.px, f.H}, c, {f.W, f.H}), qm::TriangleRegion(c, {f.W, 0}, {f.W, f.py})}));
}

// Sweeps: a sector opening from twelve o'clock.
void Effect143(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    Sweep(f, 1);
}

void Effect144(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    Sweep(f, -1);
}

// Rotating shapes about the centre.
void Effect149(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    const int32_t cx = f.W / 2;
    const int32_t cy = f.H / 2;
    // An upright rectangle of px by py about the centre, listed corner by corner round the outline
    // so that the polygon does not cross itself. It grows and turns together; the turn completes
    // at 100 %, so it finishes parallel to the frame.
    TPoint points[] = {{cx - f.px / 2, cy - f.py / 2},
                       {cx + f.px / 2, cy - f.py / 2},
                       {cx + f.px / 2, cy + f.py / 2},
                       {cx - f.px / 2, cy + f.py / 2}};
    f.Clip(Rotated(points, cx, cy, f.p));
}

void Effect150(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    const int32_t cx = f.W / 2;
    const int32_t cy = f.H / 2;
    // A four-pointed star whose tips, 2 * px and 2 * py from the centre on the axes, alternate
    // with inner corners at half of px and py. The order round the outline matters. When px = W
    // and py = H the inner corners reach the corners of the frame, so even the narrowest parts of
    // the star no longer cut into the picture.
    TPoint points[] = {
        {cx - 2 * f.px, cy}, {cx - f.px / 2, cy - f.py / 2}, {cx, cy - 2 * f.py}, {cx + f.px / 2, cy - f.py / 2},
        {cx + 2 * f.px, cy}, {cx + f.px / 2, cy + f.py / 2}, {cx, cy + 2 * f.py}, {cx - f.px / 2, cy + f.py / 2}};
    f.Clip(Rotated(points, cx, cy, f.p));
}

// Grids of growing rectangles and triangles.
void Effect142(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // Half the size of a rectangle. The grid has about half as many cells as U(), so neighbours
    // meet at the end: with 8 for both u and U() and W = 160, n is 4 and gx is 40, and at px = 160
    // a is 20, which makes each rectangle 40 wide.
    const int32_t a = f.px / f.U();
    const int32_t b = f.py / f.U();
    const int32_t n = GridCount(f.u);
    const int32_t gx = f.W / n;
    const int32_t gy = f.H / n;
    qm::TRegion region;
    // Counting from n down to 0 visits n + 1 grid lines each way, including those on the frame's
    // edges, where the rectangles lie partly outside. Without both ends the outer half cells would
    // stay uncovered.
    for (int32_t r = n; r >= 0; --r)
        for (int32_t k = n; k >= 0; --k)
            region.AddRect(k * gx - a, r * gy - b, k * gx + a, r * gy + b);
    f.Clip(region);
}

void Effect117(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    const int32_t n = GridCount(f.u);
    // Divided by n, not by U() as in Effect142, because a triangle must grow further than a
    // rectangle to fill its cell: at px = W, a equals the full spacing gx.
    const int32_t a = f.px / n;
    const int32_t b = f.py / n;
    const int32_t gx = f.W / n;
    const int32_t gy = f.H / n;
    qm::TRegion region;
    // Each triangle has its right angle up and to the left of a grid point, and its slanted side
    // passes through that point. Once a = gx and b = gy it covers the whole cell above and to the
    // left, so the grid points together fill the frame. Triangles arrive as regions, hence Combine
    // with RGN_OR and not AddRect.
    for (int32_t r = n; r >= 0; --r)
        for (int32_t k = n; k >= 0; --k)
            region.Combine(
                qm::TriangleRegion({k * gx - a, r * gy - b}, {k * gx + a, r * gy - b}, {k * gx - a, r * gy + b}),
                RGN_OR);
    f.Clip(region);
}

// Blinds and rectangles: strips of a period, opening by the percentage.
void Effect137(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    qm::TRegion region;
    // The period is fixed by the frame size here, so the strips keep their places and only widen,
    // whereas Effect138 to Effect141 derive it from the progress and their strips move from frame
    // to frame.
    AddRowStrips(region, f, Period(f.H, f.U()));
    f.Clip(region);
}

void Effect136(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    qm::TRegion region;
    AddColumnStrips(region, f, Period(f.W, f.U()));
    f.Clip(region);
}

void Effect138(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    qm::TRegion region;
    AddStripsFromLeft(region, f);
    f.Clip(region);
}

void Effect139(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    qm::TRegion region;
    AddStripsFromRight(region, f);
    f.Clip(region);
}

void Effect140(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    qm::TRegion region;
    AddStripsFromTop(region, f);
    f.Clip(region);
}

void Effect141(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    qm::TRegion region;
    AddStripsFromBottom(region, f);
    f.Clip(region);
}

void Effect145(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    qm::TRegion region;
    // Both helpers add to the same region, so a pixel shows the next picture as soon as either the
    // fixed, centred bands or the moving strips reach it. The next three effects combine their
    // helpers in the same way.
    AddBands(region, f);
    AddStripsFromLeft(region, f);
    f.Clip(region);
}

void Effect146(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    qm::TRegion region;
    AddBands(region, f);
    AddStripsFromRight(region, f);
    f.Clip(region);
}

void Effect147(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    qm::TRegion region;
    // Columns are paired with strips that run across them, from the top here and from the bottom
    // in Effect148, just as the bands above are paired with upright strips.
    AddColumns(region, f);
    AddStripsFromTop(region, f);
    f.Clip(region);
}

void Effect148(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    qm::TRegion region;
    AddColumns(region, f);
    AddStripsFromBottom(region, f);
    f.Clip(region);
}
