// The frame procedures that copy and stretch parts of the next picture, and those that push the frame itself
// aside: expands, slides, wipes, build-ups, unrolls, shrinks, quarters and pushes.
#include "view/transitions/transition_frame.h"

#include <algorithm>

using qm::TEffectFrame;

namespace {

// The rolled edge of an unroll from the near side, at Pos of Size: half a roll ahead at the start, halfway to
// the far side at the end, a tenth of the size between.
int32_t RollAhead(int32_t pos, int32_t size)
{
    // With Size = 100 the edge for Pos = 10, 50 and 90 is 15, 60 and 95. In all three cases 2 *
    // edge - Pos stays at or below Size, so the strip that the unrolls mirror never reaches past
    // the picture.
    if (pos < size / 5)
        return pos + pos / 2;
    // Within a fifth of the far side the roll takes half of what is left, so it narrows to nothing
    // at Pos = Size.
    if (size < pos + size / 5)
        return pos + (size - pos) / 2;
    return pos + size / 10;
}

// The same for an unroll from the far side, whose edge E = Size − Pos moves back.
int32_t RollBack(int32_t pos, int32_t size)
{
    const int32_t e = size - pos;
    // With Size = 100 the result for Pos = 10, 50 and 90 is 85, 40 and 5. The roll has no width at
    // Pos = 0 and none again at Pos = Size.
    if (pos < size / 5)
        return e - pos / 2;
    // Subtracting the rounded-down half rounds the result up: e = 11 gives 6, and the mirrored
    // strip then starts at 2 * 6 - 11 = 1, not below 0.
    if (e < size / 5)
        return e - e / 2;
    return e - size / 10;
}

} // namespace

// Expands: the whole next picture squeezed into a growing rectangle.
void Effect002(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // Only the right side moves: with W = 100 and px = 25 the picture is squeezed to a quarter of
    // its width, and at px = W it stands unscaled.
    f.Whole({0, 0, f.px, f.H});
}

void Effect001(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // The right side is fixed at W, so the picture grows leftwards: W = 100 and px = 30 give 70 to
    // 100.
    f.Whole({f.W - f.px, 0, f.W, f.H});
}

void Effect019(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // Grows down from the top edge at full width, so only the height is squeezed.
    f.Whole({0, 0, f.W, f.py});
}

void Effect018(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // Grows up from the bottom edge, which stays at H.
    f.Whole({0, f.H - f.py, f.W, f.H});
}

void Effect037(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // Grows out of the top left corner on both axes; the picture keeps its proportions only while
    // px / W equals py / H.
    f.Whole({0, 0, f.px, f.py});
}

void Effect036(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // The top right corner is the fixed point here.
    f.Whole({f.W - f.px, 0, f.W, f.py});
}

void Effect038(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // The bottom left corner is the fixed point here.
    f.Whole({0, f.H - f.py, f.px, f.H});
}

void Effect035(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // The bottom right corner is the fixed point here.
    f.Whole({f.W - f.px, f.H - f.py, f.W, f.H});
}

// Expands in: the part already shown stretched over the whole frame and beyond.
void Effect008(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // The first rectangle is taken from the next picture, the second is where it lands. With W =
    // 100 and px = 25 the columns 75 to 100 are spread over -75 to 100, seven times as wide; at px
    // = W both rectangles are the full frame.
    f.Stretch({f.W - f.px, 0, f.W, f.H}, {f.px - f.W, 0, f.W, f.H});
}

void Effect007(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // The left edge is fixed and the surplus W - px hangs over the right side.
    f.Stretch({0, 0, f.px, f.H}, {0, 0, 2 * f.W - f.px, f.H});
}

void Effect025(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // The bottom rows are stretched upwards, with H - py rows of the result lying above the frame.
    f.Stretch({0, f.H - f.py, f.W, f.H}, {0, f.py - f.H, f.W, f.H});
}

void Effect024(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Stretch({0, 0, f.W, f.py}, {0, 0, f.W, 2 * f.H - f.py});
}

void Effect009(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // The middle px columns spread to both sides, overhanging the frame by W - px on the left and
    // on the right, so the centre stays where it is.
    f.Stretch({(f.W - f.px) / 2, 0, (f.W + f.px) / 2, f.H}, {f.px - f.W, 0, 2 * f.W - f.px, f.H});
}

void Effect026(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // The same from the middle rows, overhanging at the top and the bottom.
    f.Stretch({0, (f.H - f.py) / 2, f.W, (f.H + f.py) / 2}, {0, f.py - f.H, f.W, 2 * f.H - f.py});
}

void Effect013(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // Each half of the picture is squeezed against its own side. The extra column makes the halves
    // overlap in the middle: for W = px = 101 they land on 0 to 51 and 50 to 101, while without it
    // column 50 would stay uncovered.
    f.Stretch({0, 0, f.W / 2 + 1, f.H}, {0, 0, f.px / 2 + 1, f.H});
    f.Stretch({f.W / 2, 0, f.W, f.H}, {f.W - f.px / 2 - 1, 0, f.W, f.H});
}

void Effect030(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // The halves are the upper and the lower one here, and the extra row closes the middle in the
    // same way.
    f.Stretch({0, 0, f.W, f.H / 2 + 1}, {0, 0, f.W, f.py / 2 + 1});
    f.Stretch({0, f.H / 2, f.W, f.H}, {0, f.H - f.py / 2 - 1, f.W, f.H});
}

void Effect027(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // H - py and H + py are both odd or both even, so the two divisions round alike and the band
    // is exactly py high: H = 100 and py = 33 give 33 to 66.
    f.Whole({0, (f.H - f.py) / 2, f.W, (f.H + f.py) / 2});
}

void Effect010(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Whole({(f.W - f.px) / 2, 0, (f.W + f.px) / 2, f.H});
}

// Wipes: the next picture uncovered in place.
void Effect043(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // Wipes pass one rectangle for both source and target, so nothing is scaled and a pixel
    // uncovered once keeps its place in later frames.
    f.Same({0, 0, f.px, f.py});
}

void Effect046(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // Uncovers from the top right corner.
    f.Same({f.W - f.px, 0, f.W, f.py});
}

void Effect044(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Same({0, f.H - f.py, f.px, f.H});
}

void Effect045(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // Uncovers from the bottom right corner, both near sides moving towards the top left.
    f.Same({f.W - f.px, f.H - f.py, f.W, f.H});
}

void Effect028(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // A band that opens from the middle row towards the top and the bottom.
    f.Same({0, (f.H - f.py) / 2, f.W, (f.H + f.py) / 2});
}

void Effect012(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // Two strips close in from the left and the right. The extra column lets them meet when px is
    // odd, and also shows one column on each side at px = 0.
    f.Same({0, 0, f.px / 2 + 1, f.H});
    f.Same({f.W - f.px / 2 - 1, 0, f.W, f.H});
}

void Effect011(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // A band that opens from the middle column; its width is exactly px whatever the rounding.
    f.Same({(f.W - f.px) / 2, 0, (f.W + f.px) / 2, f.H});
}

void Effect029(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Same({0, 0, f.W, f.py / 2 + 1});
    f.Same({0, f.H - f.py / 2 - 1, f.W, f.H});
}

void Effect055(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // The extra column and row make the four corner pieces meet on the centre lines for odd sizes
    // too. The pieces may overlap and come in any order, since each copies its pixels in place.
    const int32_t a = f.px / 2 + 1;
    const int32_t b = f.py / 2 + 1;
    f.Same({0, 0, a, b});
    f.Same({0, f.H - b, a, f.H});
    f.Same({f.W - a, f.H - b, f.W, f.H});
    f.Same({f.W - a, 0, f.W, b});
}

// Build-ups: the uncovered part in place, and a slice of what comes next stretched over the rest.
void Effect017(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // The uncovered part grows from the right side and is drawn unscaled.
    f.Same({f.W - f.px, 0, f.W, f.H});
    // The slice is W / U() wide and ends where the uncovered part begins. The maximum keeps it
    // inside the picture near the end: with W = 100, a slice of 10 and px = 95 it would start at
    // -5 and is cut to 0 to 5.
    f.Stretch({std::max(f.W - f.px - f.W / f.U(), 0), 0, f.W - f.px, f.H}, {0, 0, f.W - f.px, f.H});
}

void Effect016(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Same({0, 0, f.px, f.H});
    // Here the slice follows the uncovered part on its right, and the minimum cuts it at W.
    f.Stretch({f.px, 0, std::min(f.W / f.U() + f.px, f.W), f.H}, {f.px, 0, f.W, f.H});
}

void Effect034(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Same({0, f.H - f.py, f.W, f.H});
    // The slice lies just above the uncovered rows and fills everything from the top down to them.
    f.Stretch({0, std::max(f.H - f.py - f.H / f.U(), 0), f.W, f.H - f.py}, {0, 0, f.W, f.H - f.py});
}

void Effect033(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Same({0, 0, f.W, f.py});
    // The slice lies just below the uncovered rows, cut at H.
    f.Stretch({0, f.py, f.W, std::min(f.H / f.U() + f.py, f.H)}, {0, f.py, f.W, f.H});
}

// Unrolls: the uncovered part in place, with the roll beside it mirrored.
void Effect014(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    const int32_t r = RollAhead(f.px, f.W);
    // The strip just past the roll is laid back over the columns px to r. With W = 100 and px =
    // 50, r is 60 and the columns 60 to 70 land mirrored on 50 to 60. Source and target are
    // equally wide, so nothing is scaled.
    MirrorCopyRect(Canvas, {f.px, 0, r, f.H}, Next, {r, 0, 2 * r - f.px, f.H}, true, false);
    f.Same({0, 0, f.px, f.H});
}

void Effect015(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // The uncovered part starts at e and the roll lies to its left: with W = 100 and px = 50 the
    // roll covers 40 to 50 and is taken from 30 to 40.
    const int32_t e = f.W - f.px;
    const int32_t l = RollBack(f.px, f.W);
    MirrorCopyRect(Canvas, {l, 0, e, f.H}, Next, {2 * l - e, 0, l, f.H}, true, false);
    f.Same({e, 0, f.W, f.H});
}

void Effect031(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    const int32_t r = RollAhead(f.py, f.H);
    // The roll runs along the rows here, so the two mirror flags change places.
    MirrorCopyRect(Canvas, {0, f.py, f.W, r}, Next, {0, r, f.W, 2 * r - f.py}, false, true);
    f.Same({0, 0, f.W, f.py});
}

void Effect032(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    const int32_t e = f.H - f.py;
    const int32_t l = RollBack(f.py, f.H);
    // The rows 2 * l - e to l are turned over onto l to e, directly above the uncovered part.
    MirrorCopyRect(Canvas, {0, l, f.W, e}, Next, {0, 2 * l - e, f.W, l}, false, true);
    f.Same({0, e, f.W, f.H});
}

// Slides: the whole next picture moving in unscaled.
void Effect004(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // The target is always W wide, which keeps the picture unscaled. With W = 100 and px = 30 it
    // lies at -70 to 30, so its last 30 columns show first, at the left side.
    f.Whole({f.px - f.W, 0, f.px, f.H});
}

void Effect003(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // Comes in from the right, its own left edge leading.
    f.Whole({f.W - f.px, 0, 2 * f.W - f.px, f.H});
}

void Effect021(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // Comes down from above, its bottom rows first.
    f.Whole({0, f.py - f.H, f.W, f.py});
}

void Effect020(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // Comes up from below, its top rows first.
    f.Whole({0, f.H - f.py, f.W, 2 * f.H - f.py});
}

// Shrinks: the part that will be shown stretched over the frame and beyond, shrinking to its place.
void Effect047(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // With W = 100 and px = 50 the left 50 columns cover 150, three times their size. The scale
    // falls to 1 at px = W and py = H, where both rectangles are the full frame.
    f.Stretch({0, 0, f.px, f.py}, {0, 0, 2 * f.W - f.px, 2 * f.H - f.py});
}

void Effect050(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // The top right corner stays fixed, so the overhang is on the left and at the bottom.
    f.Stretch({f.W - f.px, 0, f.W, f.py}, {f.px - f.W, 0, f.W, 2 * f.H - f.py});
}

void Effect048(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    f.Stretch({0, f.H - f.py, f.px, f.H}, {0, f.py - f.H, 2 * f.W - f.px, f.H});
}

void Effect049(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // The bottom right corner stays fixed, so the overhang is on the left and at the top.
    f.Stretch({f.W - f.px, f.H - f.py, f.W, f.H}, {f.px - f.W, f.py - f.H, f.W, f.H});
}

void Effect051(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // The part is centred and overhangs the frame equally on opposite sides, so it shrinks towards
    // the middle.
    f.Stretch({(f.W - f.px) / 2, (f.H - f.py) / 2, (f.W + f.px) / 2, (f.H + f.py) / 2},
              {f.px - f.W, f.py - f.H, 2 * f.W - f.px, 2 * f.H - f.py});
}

// Quarters: each quarter of the next picture growing from its corner or sliding in.
void Effect056(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // The left and upper quarters take the extra column and row of an odd size: for W = px = 101
    // the left ones land on 0 to 51 and the right ones on 51 to 101.
    const int32_t w2 = f.W / 2 + 1;
    const int32_t h2 = f.H / 2 + 1;
    f.Stretch({0, 0, w2, h2}, {0, 0, f.px / 2 + 1, f.py / 2 + 1});
    f.Stretch({0, h2, w2, f.H}, {0, f.H - f.py / 2, f.px / 2 + 1, f.H});
    f.Stretch({w2, h2, f.W, f.H}, {f.W - f.px / 2, f.H - f.py / 2, f.W, f.H});
    f.Stretch({w2, 0, f.W, h2}, {f.W - f.px / 2, 0, f.W, f.py / 2 + 1});
}

void Effect057(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    const int32_t w2 = f.W / 2;
    const int32_t h2 = f.H / 2;
    // Each quarter moves along one axis and enters from a different side: this one from the left,
    // then the top right from above, the bottom right from the right and the bottom left from
    // below. With W = 100 and px = 40 this one lies at -30 to 21.
    f.Stretch({0, 0, w2 + 1, h2 + 1}, {(f.px - f.W) / 2, 0, f.px / 2 + 1, h2 + 1});
    f.Stretch({w2 - 1, 0, f.W, h2 + 1}, {w2 - 1, (f.py - f.H) / 2, f.W, f.py / 2 + 1});
    f.Stretch({w2 + 1, h2 - 1, f.W, f.H}, {f.W - f.px / 2, h2 - 1, (f.W - f.px) / 2 + f.W, f.H});
    f.Stretch({0, h2 + 1, w2 + 1, f.H}, {0, f.H - f.py / 2, w2 + 1, (f.H - f.py) / 2 + f.H});
}

// Pushes: the frame as it is moved or squeezed aside, the next picture following it in.
void Effect129(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // The frame must move first: the next picture is drawn over W - px to W, columns that this
    // copy still reads from.
    f.Self({f.px, 0, f.W, f.H}, {0, 0, f.W - f.px, f.H});
    // Both rectangles are px wide, so the incoming part is not scaled; its left edge follows
    // directly on the frame moved left.
    f.Stretch({0, 0, f.px, f.H}, {f.W - f.px, 0, f.W, f.H});
}

void Effect128(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // The frame moves right, and the right px columns of the next picture fill the space left
    // behind.
    f.Self({0, 0, f.W - f.px, f.H}, {f.px, 0, f.W, f.H});
    f.Stretch({f.W - f.px, 0, f.W, f.H}, {0, 0, f.px, f.H});
}

void Effect133(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // Pushes upwards, the top rows of the next picture coming in at the bottom.
    f.Self({0, f.py, f.W, f.H}, {0, 0, f.W, f.H - f.py});
    f.Stretch({0, 0, f.W, f.py}, {0, f.H - f.py, f.W, f.H});
}

void Effect132(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // Pushes downwards, the bottom rows of the next picture coming in at the top.
    f.Self({0, 0, f.W, f.H - f.py}, {0, f.py, f.W, f.H});
    f.Stretch({0, f.H - f.py, f.W, f.H}, {0, 0, f.W, f.py});
}

void Effect131(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // The entire frame is squeezed into the left W - px columns instead of losing its edge. It has
    // to be read before the next line draws over its right side.
    f.Self({0, 0, f.W, f.H}, {0, 0, f.W - f.px, f.H});
    f.Stretch({0, 0, f.px, f.H}, {f.W - f.px, 0, f.W, f.H});
}

void Effect130(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // Squeezed towards the right side, with the next picture sliding in unscaled from the left.
    f.Self({0, 0, f.W, f.H}, {f.px, 0, f.W, f.H});
    f.Stretch({f.W - f.px, 0, f.W, f.H}, {0, 0, f.px, f.H});
}

void Effect135(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // Squeezed towards the top, the next picture rising from below.
    f.Self({0, 0, f.W, f.H}, {0, 0, f.W, f.H - f.py});
    f.Stretch({0, 0, f.W, f.py}, {0, f.H - f.py, f.W, f.H});
}

void Effect134(TCanvas& Canvas, TBitmap&, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent)
{
    TEffectFrame f(Canvas, Next, Rect, Factor, Percent);
    // Squeezed towards the bottom, the next picture coming down from above.
    f.Self({0, 0, f.W, f.H}, {0, f.py, f.W, f.H});
    f.Stretch({0, f.H - f.py, f.W, f.H}, {0, 0, f.W, f.py});
}
