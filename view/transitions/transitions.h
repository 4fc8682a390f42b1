// Transition effects drawn by frame procedures, and the named table of every transition: entry v - 1 names
// transition v (1 .. 163) and, from v = 31 on, holds the procedure that draws one frame of it.
#pragma once

#include "platform/base/types.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"

#include <array>
#include <cstdint>
#include <string_view>

// The transitions: 0 none, 1 .. 30 drawn by the transition engine itself, 31 .. 163 by the table's procedures,
// 164 the pan-zoom.
enum TCVTransitionType : uint8_t
{
    // Zero has no row in CVTransitionList: a row is found at value minus 1, which gives -1 here.
    // The enum is unscoped, so that subtraction is done in int and then turns into a huge unsigned
    // index instead of a small wrong one. Code that looks up a name or procedure has to handle
    // this value before indexing.
    cvttNone = 0,
    // First value with a table row, at index 0. The values 1 .. 30 have a name there but a null
    // Proc, so code that walks the table must not call through these rows. The numbers are written
    // out one by one because they double as table positions: inserting a value in the middle means
    // moving every later row by the same amount.
    cvttCrossDissolve = 1,
    cvttFadeOut = 2,
    cvttFadeIn = 3,
    cvttFadeOutIn = 4,
    cvttLeftRight1 = 5,
    cvttLeftRight2 = 6,
    cvttRightLeft1 = 7,
    cvttRightLeft2 = 8,
    cvttUpDown1 = 9,
    cvttUpDown2 = 10,
    cvttDownUp1 = 11,
    cvttDownUp2 = 12,
    // The four corner variants stand in the order left then right along the top, then left then
    // right along the bottom. The later corner groups that start at 35, 49, 69, 111, 117, 121 and
    // 131 keep the same order, so the top right variant is the group's first value plus 1, for
    // example 36, 50 or 70.
    cvttFromUpLeft = 13,
    cvttFromUpRight = 14,
    cvttFromBottomLeft = 15,
    cvttFromBottomRight = 16,
    cvttMoveLeftRight1 = 17,
    cvttMoveLeftRight2 = 18,
    cvttMoveRightLeft1 = 19,
    cvttMoveRightLeft2 = 20,
    cvttMoveUpDown1 = 21,
    cvttMoveUpDown2 = 22,
    cvttMoveDownUp1 = 23,
    cvttMoveDownUp2 = 24,
    cvttRandomPoints = 25,
    cvttRandomBoxes = 26,
    cvttCenter1 = 27,
    cvttCenter2 = 28,
    cvttCenterZoom1 = 29,
    cvttCenterZoom2 = 30,
    // First value drawn through the table: its row is index 30, since 31 - 1 = 30, and from here
    // up to 163 the row's Proc is set. Code that chooses between the engine and a procedure can
    // therefore test either the value against 31 or the pointer against nullptr; moving an effect
    // across this border changes both tests together.
    cvttExpandFromLeft = 31,
    cvttExpandFromRight = 32,
    cvttExpandFromTop = 33,
    cvttExpandFromBottom = 34,
    cvttExpandFromTopLeft = 35,
    cvttExpandFromTopRight = 36,
    cvttExpandFromBottomLeft = 37,
    cvttExpandFromBottomRight = 38,
    cvttExpandInFromLeft = 39,
    cvttExpandInFromRight = 40,
    cvttExpandInFromTop = 41,
    cvttExpandInFromBottom = 42,
    cvttExpandInToVerticalCenter = 43,
    cvttExpandInToHorizon = 44,
    cvttExpandInFromSides = 45,
    cvttExpandInFromTopAndBottom = 46,
    cvttExpandOutFromHorizon = 47,
    cvttExpandOutFromVerticalCenter = 48,
    cvttWipeFromTopLeft = 49,
    cvttWipeFromTopRight = 50,
    cvttWipeFromBottomLeft = 51,
    cvttWipeFromBottomRight = 52,
    cvttWipeFromHorizon = 53,
    cvttWipeInFromSides = 54,
    cvttWipeOutFromVerticalCenter = 55,
    cvttBuildUpFromLeft = 56,
    cvttBuildUpFromRight = 57,
    cvttBuildUpFromTop = 58,
    cvttBuildUpFromBottom = 59,
    cvttUnrollFromLeft = 60,
    cvttUnrollFromRight = 61,
    cvttUnrollFromTop = 62,
    cvttUnrollFromBottom = 63,
    cvttSlideInFromLeft = 64,
    cvttSlideInFromRight = 65,
    cvttSlideInFromTop = 66,
    cvttSlideInFromBottom = 67,
    cvttSlideInFromTopAndBottom = 68,
    cvttShrinkToTopLeft = 69,
    cvttShrinkToTopRight = 70,
    cvttShrinkToBottomLeft = 71,
    cvttShrinkToBottomRight = 72,
    cvttShrinkToCenter = 73,
    cvttQuartersWipeInToCenter = 74,
    cvttQuartersExpandToCenter = 75,
    cvttQuartersSlideInToCenter = 76,
    cvttCurvedWipeFromLeft = 77,
    cvttCurvedWipeFromRight = 78,
    cvttCurvedWipeFromTop = 79,
    cvttCurvedWipeFromBottom = 80,
    // The ten bar transitions 81 .. 90 correspond to the ten single-axis cases of BarsRegion, two
    // axes times the five kinds. The order here is not the order of the kinds: this one, from the
    // left, matches horizontal kind 2, while 82, from the right, matches kind 1. A kind can't be
    // had by subtracting a constant from the value.
    cvttBarsInFromLeft = 81,
    cvttBarsInFromRight = 82,
    cvttBarsFromTop = 83,
    cvttBarsFromBottom = 84,
    // Matches BarsRegion's horizontal kind 4, and the next value kind 5. These run in two phases,
    // so the reach has to travel twice the frame: with W = 100, a reach of 100 completes the first
    // set of 5-pixel bars, half of each 10-pixel pitch, and only a reach of 200 has also filled
    // the bars between them.
    cvttBarsLeftThenRight = 85,
    cvttBarsRightThenLeft = 86,
    cvttBarsTopThenBottom = 87,
    cvttBarsBottomThenTop = 88,
    cvttBarsFrombothSides = 89,
    cvttBarsFromTopAndBottom = 90,
    // The shredded transitions 91 .. 108 line up with ShredsRegion's kinds: a name with one
    // direction needs one non-zero kind, a name with two directions needs both. This one
    // corresponds to horizontal kind 2 with vertical kind 0, and cvttShreddedFromTopAndLeft (95)
    // to kind 2 on both axes. The ragged edge comes from the shared random generator, so asking
    // for the same region twice does not in general give the same edge.
    cvttShreddedFromLeft = 91,
    cvttShreddedFromRight = 92,
    cvttShreddedFromTop = 93,
    cvttShreddedFromBottom = 94,
    cvttShreddedFromTopAndLeft = 95,
    cvttShreddedFromTopAndRight = 96,
    cvttShreddedFromBottomAndLeft = 97,
    cvttShreddedFromBottomAndRight = 98,
    // A mixed case: the horizon is the horizontal centre line, so the vertical part grows outwards
    // from the middle (ShredsRegion's kind 3) while the horizontal part comes in from the left
    // (kind 2). The two kinds are independent arguments, which is what lets one region function
    // serve such pairs.
    cvttShreddedFromHorizonAndLeft = 99,
    cvttShreddedFromHorizonAndRight = 100,
    cvttShreddedFromTopAndVerticalCenter = 101,
    cvttShreddedFromBottomAndVerticalCenter = 102,
    // To the centre means in from both sides on both axes, kind 4 and kind 4 in ShredsRegion's
    // terms; the next value, from the centre, is the opposite pair, kind 3 and kind 3.
    cvttShreddedToCenter = 103,
    cvttShreddedFromCenter = 104,
    cvttShreddedInToHorizon = 105,
    cvttShreddedInToVerticalCenter = 106,
    cvttShreddedOutFromHorizon = 107,
    cvttShreddedOutFromVerticalCenter = 108,
    cvttRectangularShred = 109,
    cvttTriangularShredToTopLeft = 110,
    cvttCurvedWipeFromTopLeft = 111,
    cvttCurvedWipeFromTopRight = 112,
    cvttCurvedWipeFromBottomLeft = 113,
    cvttCurvedWipeFromBottomRight = 114,
    cvttCircularWipeFromCenter = 115,
    cvttCircularWipeToCenter = 116,
    cvttCrisscrossWipeFromTopLeft = 117,
    cvttCrisscrossWipeFromTopRight = 118,
    cvttCrisscrossWipeFromBottomLeft = 119,
    cvttCrisscrossWipeFromBottomRight = 120,
    cvttCrisscrossWipeBounceFromTopLeft = 121,
    cvttCrisscrossWipeBounceFromTopRight = 122,
    cvttCrisscrossWipeBounceFromBottomLeft = 123,
    cvttCrisscrossWipeBounceFromBottomRight = 124,
    cvttCrisscrossWipeFromLeftRightAndTop = 125,
    cvttCrisscrossWipeFromLeftRightAndBottom = 126,
    cvttCrisscrossWipeFromLeftTopAndBottom = 127,
    cvttCrisscrossWipeFromTopLeftRightAndBottom = 128,
    cvttCrisscrossWipeFromRightTopAndBottom = 129,
    cvttCrisscrossWipeFromBottomLeftTopRight = 130,
    cvttWipeDiagonalFromTopLeft = 131,
    cvttWipeDiagonalFromTopRight = 132,
    cvttWipeDiagonalFromBottomLeft = 133,
    cvttWipeDiagonalFromBottomRight = 134,
    cvttDiagonalSweepClockwise = 135,
    cvttDiagonalSweepCounterClockwise = 136,
    cvttSweepClockwise = 137,
    cvttSweepCounterClockwise = 138,
    cvttStarburstClockwiseFromCenter = 139,
    cvttRotationalRectangle = 140,
    cvttRotationalStar = 141,
    // The four speckled wipes correspond to SpecklesRegion's two directions on each axis. As with
    // the bars, left comes before right here although kind 1 means right: 142 matches a horizontal
    // kind other than 0 and 1, and 143 matches horizontal kind 1. Each region built draws from the
    // program's random generator, so running this transition also changes the sequence that other
    // users of that generator see.
    cvttSpeckledWipeFromLeft = 142,
    cvttSpeckledWipeFromRight = 143,
    cvttSpeckledWipeFromTop = 144,
    cvttSpeckledWipeFromBottom = 145,
    // In this group and the next, which starts at 150, the order is left, right, up, down and the
    // direction is the one of the movement, not the side the picture enters from.
    cvttPushLeftAndSlideOut = 146,
    cvttPushRightAndSlideOut = 147,
    cvttPushUpAndSlideOut = 148,
    cvttPushDownAndSlideOut = 149,
    cvttPushAndSqueezeLeft = 150,
    cvttPushAndSqueezeRight = 151,
    cvttPushAndSqueezeUp = 152,
    cvttPushAndSqueezeDown = 153,
    cvttHorizontalBlinds = 154,
    cvttVerticalBlinds = 155,
    cvttUnevenBlindsFromLeft = 156,
    cvttUnevenBlindsFromRight = 157,
    cvttUnevenBlindsFromTop = 158,
    cvttUnevenBlindsFromBottom = 159,
    cvttRectanglesFromTheLeft = 160,
    cvttRectanglesFromTheRight = 161,
    cvttRectanglesFromTheTop = 162,
    // Last value with a table row, at index 162, the final element of CVTransitionList. It equals
    // CVTransitionCount, so 1 .. CVTransitionCount is the full range of values that may be looked
    // up.
    cvttRectanglesFromTheBottom = 163,
    // Lies one past the table: 164 - 1 = 163, while the last valid index is 162. It has neither a
    // name nor a procedure in CVTransitionList and must be handled before any lookup. It also
    // occupies the next free number, so lengthening the table by a row would make that row collide
    // with this value.
    cvttPanZoom = 164,
};

// Draws one frame of an effect onto Canvas, over what the previous frame left there: Next is the picture being
// revealed, Rect the whole frame (only its size counts), Factor 1, Percent the progress 0 .. 100. Prev is not
// read. The canvas is left without a clip region.
using TEffectProc = void (*)(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor,
                             int32_t Percent);

// One row of the transition table. The row does not store its own transition value; that follows
// from its position alone, so rows can't be sorted or filtered in place without losing the link to
// TCVTransitionType. Because Proc has a default, a row initialised with just a name is a complete
// engine-drawn entry.
struct TEffect
{
    // A view, not a copy: the characters must outlive the table, as those of a string literal do.
    // A string_view doesn't promise a terminating zero either, so pass its length along when
    // handing the text to an interface that expects a C string.
    std::string_view Name;
    // Test it before calling, since a call through a null pointer is undefined. Prev is not read
    // by the procedures, so the outgoing picture must already be on the canvas when the first
    // frame is drawn, and the canvas must be kept between frames, as each frame is drawn over the
    // one before. A clip region the caller had set does not survive the call.
    TEffectProc Proc = nullptr; // nullptr: the engine draws the effect itself
};

// Counts the named transitions only, so it is smaller than the number of enumerators: cvttNone and
// cvttPanZoom are left out. It is part of the array's type below, which makes it the one place
// where the table's length is set.
inline constexpr int32_t CVTransitionCount = 163;
// Declared extern because a const object at namespace scope would otherwise have internal linkage;
// the source file that defines the table must see this declaration for the two to be the same
// object. Example of a lookup: cvttWipeFromTopLeft is 49, so its row is CVTransitionList[48]. If
// the definition lists too few rows, the array still compiles and the rest become rows with an
// empty name and a null Proc, so check the count by hand when editing.
extern const std::array<TEffect, CVTransitionCount> CVTransitionList;

// What every procedure computes first: the frame's size W x H, the progress px, py along each axis in the
// frame's proportion, and u, about a ninetieth of the longer side (0 when that side is below 45 pixels).
struct TEffectMetrics
{
    // Width and height are those of the Rect passed in. Its position is not kept, so a frame of
    // the same size placed elsewhere gives the same metrics.
    int32_t W = 0;
    int32_t H = 0;
    // How far the effect has advanced horizontally, in pixels rather than percent. Use it with x
    // coordinates and py with y coordinates: on a 640 x 480 frame the two stand at about 4 to 3,
    // so px = 320 goes with py of about 240, and swapping them would make the two axes run out of
    // step on any frame that is not square.
    int32_t px = 0;
    int32_t py = 0;
    // Scales details with the frame, so they look alike at different sizes: about 7 on a 640 x 480
    // frame, about 21 on 1920 x 1080. It may be 0 on small frames, so it must not be used
    // unguarded as a divisor, and a loop that steps by it would never advance there.
    int32_t u = 0;
};
// A procedure passes its own Rect, Factor and Percent straight through and gets the values back as
// its own copy, so it may change them while drawing. Factor is 1 in the procedures' contract, and
// Percent is expected within 0 .. 100.
TEffectMetrics EffectMetrics(const TRect& Rect, int32_t Factor, int32_t Percent);

// Copies part Source of Picture into Dest of Canvas (stretched, HALFTONE), mirrored left-right and/or upside
// down on request.
void MirrorCopyRect(TCanvas& Canvas, TRect Dest, TBitmap& Picture, TRect Source, bool Horizontal, bool Vertical);

// Turns the points in place about (CX, CY) by Angle radians (clockwise on screen for a positive angle), each
// result rounded to the nearest integer, halves to even.
void RotatePoints(TPoint* Points, int32_t Count, int32_t CX, int32_t CY, double Angle);

// The frame procedures, under their exported names.
void Effect001(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
// The signature must stay exactly that of TEffectProc, or the function can no longer be stored in
// TEffect::Proc; a changed parameter therefore has to be changed in the alias and in all these
// declarations together. The only progress a call receives is Percent, so the caller sets the pace
// and decides how many frames there are. Prev must still refer to an existing bitmap although it
// isn't read, because a reference can't be null.
void Effect002(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect003(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect004(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
// The numbering skips 005 and 006 and has further gaps below, so the number in a name is a label
// and not an index. It is not the transition value either: Effect001 to Effect004 exist, yet
// transitions 1 .. 4 have no procedure. To get from a transition to its procedure, go through
// CVTransitionList.
void Effect007(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect008(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect009(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect010(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect011(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect012(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect013(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect014(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect015(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect016(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect017(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect018(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect019(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect020(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect021(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
// 022 and 023 are skipped before this one.
void Effect024(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect025(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect026(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect027(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect028(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect029(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect030(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect031(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect032(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect033(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect034(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect035(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect036(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect037(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect038(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
// 039 to 042 are skipped before this one.
void Effect043(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect044(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect045(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect046(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect047(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect048(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect049(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect050(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect051(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
// 052 to 054 are skipped before this one; from here the numbers run without a gap up to 117.
void Effect055(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect056(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect057(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect058(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect059(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect060(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect061(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect062(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect063(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect064(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect065(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect066(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect067(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect068(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect069(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect070(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect071(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect072(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect073(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect074(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect075(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect076(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect077(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect078(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect079(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect080(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect081(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect082(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect083(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect084(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect085(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect086(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect087(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect088(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect089(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect090(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect091(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect092(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect093(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect094(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect095(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect096(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect097(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect098(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect099(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect100(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect101(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect102(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect103(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect104(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect105(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect106(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect107(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect108(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect109(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect110(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect111(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect112(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect113(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect114(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect115(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect116(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect117(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
// 118 to 122 are skipped before this one, the widest gap in the sequence.
void Effect123(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect124(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect125(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect126(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
// 127 is skipped before this one; the rest run on without a gap to 150.
void Effect128(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect129(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect130(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect131(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect132(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect133(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect134(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect135(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect136(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect137(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect138(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect139(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect140(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect141(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect142(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect143(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect144(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect145(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect146(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect147(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect148(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
void Effect149(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
// The highest number is 150, but 17 numbers are skipped, which leaves 133 procedures. That is as
// many as there are transitions from 31 to 163 (163 - 30 = 133), a quick check to repeat after
// adding or removing one. A new procedure needs its declaration here, a row in CVTransitionList at
// the matching position, a larger CVTransitionCount and an enumerator whose value is that position
// plus 1.
void Effect150(TCanvas& Canvas, TBitmap& Prev, TBitmap& Next, const TRect& Rect, int32_t Factor, int32_t Percent);
