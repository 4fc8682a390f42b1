// The frames the transition engine draws itself (effects 1 to 30 and the pan-zoom), and the call of the table's
// procedures for the others. s is the step 0 .. 1024, W x H the frame. Products shifted right by 10 are unsigned;
// "rounded" sends halves to even. Mixing, random-point and row effects work on the pictures' rows directly;
// the others copy through the canvases.
#include "view/transitions/transition_engine.h"

#include "core/base/numeric.h"
#include "core/base/pixel_routines.h"
#include "core/base/random.h"
#include "platform/gfx/canvas.h"
#include "view/picture/corvane_view.h"

#include <algorithm>
#include <cstring>

namespace {

// (a × b) shr 10 in unsigned arithmetic, as the effects compute their sizes.
int32_t Shr10(int64_t a, int64_t b)
{
    // The product is taken in 64 bits, cut to 32 and then shifted, so the result rounds down: step
    // 512 of a width of 801 gives 410112 >> 10 = 400. Both factors must be non-negative.
    return static_cast<int32_t>(static_cast<uint32_t>(a * b) >> 10);
}

int32_t Rounded(double v)
{
    return qm::RoundToInt32(v);
}

} // namespace

// Everything without a case of its own, cvttNone included, goes to DrawTableEffect, which does the
// range check.
void TCVTransitionEffects::DrawFrame(int32_t Step)
{
    switch (Transition) {
    case cvttCrossDissolve:
        return CrossDissolve(Step);
    case cvttFadeOut:
        return FadeOut(Step);
    case cvttFadeIn:
        return FadeIn(Step);
    case cvttFadeOutIn:
        return FadeOutIn(Step);
    case cvttLeftRight1:
        return LeftRight1(Step);
    case cvttLeftRight2:
        return LeftRight2(Step);
    case cvttRightLeft1:
        return RightLeft1(Step);
    case cvttRightLeft2:
        return RightLeft2(Step);
    case cvttUpDown1:
        return UpDown1(Step);
    case cvttUpDown2:
        return UpDown2(Step);
    case cvttDownUp1:
        return DownUp1(Step);
    case cvttDownUp2:
        return DownUp2(Step);
    case cvttFromUpLeft:
        return FromUpLeft(Step);
    case cvttFromUpRight:
        return FromUpRight(Step);
    case cvttFromBottomLeft:
        return FromBottomLeft(Step);
    case cvttFromBottomRight:
        return FromBottomRight(Step);
    case cvttMoveLeftRight1:
        return MoveLeftRight1(Step);
    case cvttMoveLeftRight2:
        return MoveLeftRight2(Step);
    case cvttMoveRightLeft1:
        return MoveRightLeft1(Step);
    case cvttMoveRightLeft2:
        return MoveRightLeft2(Step);
    case cvttMoveUpDown1:
        return MoveUpDown1(Step);
    case cvttMoveUpDown2:
        return MoveUpDown2(Step);
    case cvttMoveDownUp1:
        return MoveDownUp1(Step);
    case cvttMoveDownUp2:
        return MoveDownUp2(Step);
    case cvttRandomPoints:
        return RandomPoints(Step);
    case cvttRandomBoxes:
        return RandomBoxes(Step);
    case cvttCenter1:
        return Center1(Step);
    case cvttCenter2:
        return Center2(Step);
    case cvttCenterZoom1:
        return CenterZoom1(Step);
    case cvttCenterZoom2:
        return CenterZoom2(Step);
    case cvttPanZoom:
        return PanZoom(Step);
    default:
        return DrawTableEffect(Step);
    }
}

void TCVTransitionEffects::DrawTableEffect(int32_t Step)
{
    // The table has no entry for cvttNone, so effect n sits at index n - 1; this test keeps that
    // index from going below 0 or past the count.
    if (Transition == cvttNone || Transition > CVTransitionCount)
        return;
    // The procedures draw over what the frame already holds, so the old picture has to be laid
    // down first.
    if (Step == 0) {
        CopyInPlace(FFromRows, 0, 0, FFrameWidth, FFrameHeight);
        return;
    }
    const TEffectProc proc = CVTransitionList[Transition - 1].Proc;
    if (!proc)
        return;
    TCanvas& canvas = *FFramePicture->GetCanvas();
    SetStretchBltMode(canvas, HALFTONE);
    // The procedures take a percentage, which is coarser than the step: 512 becomes 50, while
    // steps 1 to 5 still round to 0 and neighbouring steps often share a value.
    proc(canvas, *FFromPicture, *FToPicture, TRect{0, 0, FFrameWidth, FFrameHeight}, 1, Rounded(Step / 1024.0 * 100));
}

// Row helpers -------------------------------------------------------------------------------------------------

int64_t TCVTransitionEffects::RowBytes() const
{
    return qm::AlignedRowLen(FFrameWidth, 24);
}

void TCVTransitionEffects::CopyInPlace(const TRows& Source, int32_t X, int32_t Y, int32_t W, int32_t H)
{
    const int32_t x0 = std::max(X, 0), y0 = std::max(Y, 0);
    // The sums are made in 64 bits so that a large X + W cannot overflow before it is limited to
    // the frame.
    const int32_t x1 = std::min<int64_t>(int64_t{X} + W, FFrameWidth);
    const int32_t y1 = std::min<int64_t>(int64_t{Y} + H, FFrameHeight);
    // A negative width would turn into a huge size_t in the memcpy. An empty height needs no such
    // test, because the loop then does not run.
    if (x0 >= x1)
        return;
    for (int32_t y = y0; y < y1; ++y)
        std::memcpy(FFrameRows[y] + 3 * x0, Source[y] + 3 * x0, 3 * static_cast<size_t>(x1 - x0));
}

void TCVTransitionEffects::ResetAt0(int32_t Step)
{
    if (Step == 0)
        CopyInPlace(FFromRows, 0, 0, FFrameWidth, FFrameHeight);
}

// Builds the whole frame from the two pictures without reading its earlier content, so these
// frames do not depend on the order of the steps. WeightB must stay within 0 .. 1024, or weightA
// wraps around.
void TCVTransitionEffects::Mix(const TRows& A, const TRows& B, uint32_t WeightB)
{
    const uint32_t weightA = 1024 - WeightB;
    const size_t bytes = 3 * static_cast<size_t>(FFrameWidth);
    for (int32_t y = 0; y < FFrameHeight; ++y) {
        const uint8_t* a = A[y];
        const uint8_t* b = B[y];
        uint8_t* f = FFrameRows[y];
        // The weights add up to 1024, so the sum shifted by 10 fits a byte again: 100 and 200 with
        // WeightB 256 give (76800 + 51200) >> 10 = 125.
        for (size_t i = 0; i < bytes; ++i)
            f[i] = static_cast<uint8_t>((a[i] * weightA + b[i] * WeightB) >> 10);
    }
}

void TCVTransitionEffects::MixWithBackground(const TRows& Picture, uint32_t WeightPicture)
{
    const TRGB bg = TColor2TRGB(FOwnerView->GetBackground());
    const uint32_t weightBg = 1024 - WeightPicture;
    // The background's share is the same for every pixel and is worked out once. The order blue,
    // green, red is that of the bytes in a 24-bit pixel, which x % 3 relies on below.
    const uint32_t channel[3] = {bg.b * weightBg, bg.g * weightBg, bg.r * weightBg};
    for (int32_t y = 0; y < FFrameHeight; ++y) {
        const uint8_t* p = Picture[y];
        uint8_t* f = FFrameRows[y];
        for (int32_t x = 0; x < 3 * FFrameWidth; ++x)
            f[x] = static_cast<uint8_t>((channel[x % 3] + p[x] * WeightPicture) >> 10);
    }
}

void TCVTransitionEffects::RedLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    TCanvas& canvas = *FFramePicture->GetCanvas();
    canvas.GetPen()->SetColor(255);
    canvas.MoveTo(X1, Y1);
    canvas.LineTo(X2, Y2);
}

void TCVTransitionEffects::SplitColumns(int32_t C, const TRows& Left, int32_t LeftFrom, const TRows& Right,
                                        int32_t RightFrom)
{
    // Keeps both copy lengths from going negative. The start columns are not limited here: callers
    // must pass LeftFrom + C and RightFrom + width - C no greater than the width.
    C = std::clamp(C, 0, FFrameWidth);
    for (int32_t y = 0; y < FFrameHeight; ++y) {
        std::memcpy(FFrameRows[y], Left[y] + 3 * LeftFrom, 3 * static_cast<size_t>(C));
        std::memcpy(FFrameRows[y] + 3 * C, Right[y] + 3 * RightFrom, 3 * static_cast<size_t>(FFrameWidth - C));
    }
}

void TCVTransitionEffects::SplitRows(int32_t C, const TRows& Top, int32_t TopFrom, const TRows& Bottom,
                                     int32_t BottomFrom)
{
    // As in SplitColumns, only C is limited; the callers choose TopFrom and BottomFrom so that the
    // row indexes stay inside the tables.
    C = std::clamp(C, 0, FFrameHeight);
    const size_t bytes = static_cast<size_t>(RowBytes());
    for (int32_t y = 0; y < C; ++y)
        std::memcpy(FFrameRows[y], Top[TopFrom + y], bytes);
    for (int32_t y = C; y < FFrameHeight; ++y)
        std::memcpy(FFrameRows[y], Bottom[BottomFrom + y - C], bytes);
}

// The block grows from an empty one at the centre (D = 0) to the full frame (D = 1024). For a
// width of 801 and D = 512, x is 400 - 200 = 200 and the width 400, so it spans 200 .. 600.
TRect TCVTransitionEffects::CentreBlock(int32_t D) const
{
    const int32_t x = FFrameWidth / 2 - Shr10(D, FFrameWidth / 2);
    const int32_t y = FFrameHeight / 2 - Shr10(D, FFrameHeight / 2);
    return TRect{x, y, x + Shr10(D, FFrameWidth), y + Shr10(D, FFrameHeight)};
}

// Mixing -----------------------------------------------------------------------------------------------------

void TCVTransitionEffects::CrossDissolve(int32_t step)
{
    Mix(FFromRows, FToRows, static_cast<uint32_t>(step));
}

void TCVTransitionEffects::FadeOut(int32_t step)
{
    // The picture's weight falls as the step rises: step 0 shows the from-picture alone, step 1024
    // the plain background.
    MixWithBackground(FFromRows, 1024 - static_cast<uint32_t>(step));
}

void TCVTransitionEffects::FadeIn(int32_t step)
{
    MixWithBackground(FToRows, static_cast<uint32_t>(step));
}

void TCVTransitionEffects::FadeOutIn(int32_t step)
{
    // Each half runs a full fade at double speed: step 256 is FadeOut(512), and step 512 is
    // FadeIn(0), the pure background, where the two halves meet.
    if (step < 512)
        FadeOut(2 * step);
    else
        FadeIn(2 * step - 1024);
}

// Wipes ------------------------------------------------------------------------------------------------------

void TCVTransitionEffects::LeftRight1(int32_t step)
{
    // Only step 0 lays down the old picture. Later steps widen the strip left by the previous
    // frame, so the steps must start at 0 and not go back.
    ResetAt0(step);
    CopyInPlace(FToRows, 0, 0, Shr10(step, FFrameWidth), FFrameHeight);
}

void TCVTransitionEffects::LeftRight2(int32_t step)
{
    LeftRight1(step);
    const int32_t c = Shr10(step, FFrameWidth);
    // The line stands on the first column not yet replaced, so the next, wider copy paints over
    // it. At step 1024 c equals the width and the line falls outside the frame.
    RedLine(c, 0, c, FFrameHeight);
}

void TCVTransitionEffects::RightLeft1(int32_t step)
{
    ResetAt0(step);
    // The strip grows from the right edge: with a width of 800 and step 256, x is 600 and 200
    // columns are copied, 600 .. 799.
    const int32_t x = Rounded(FFrameWidth * (1024 - step) / 1024.0);
    CopyInPlace(FToRows, x, 0, Rounded(step * FFrameWidth / 1024.0), FFrameHeight);
}

void TCVTransitionEffects::RightLeft2(int32_t step)
{
    RightLeft1(step);
    const int32_t x = Rounded(FFrameWidth * (1024 - step) / 1024.0);
    // Here the line covers the first new column; the next frame copies from the same x or further
    // left and so removes it before drawing its own.
    RedLine(x, 0, x, FFrameHeight);
}

void TCVTransitionEffects::UpDown1(int32_t step)
{
    ResetAt0(step);
    // Height 600 at step 300 gives 175.78, rounded to 176 rows. UpDown2 repeats the same formula
    // for its line, and the two must stay equal for the line to sit on the edge.
    CopyInPlace(FToRows, 0, 0, FFrameWidth, Rounded(step * FFrameHeight / 1024.0));
}

void TCVTransitionEffects::UpDown2(int32_t step)
{
    UpDown1(step);
    const int32_t h = Rounded(step * FFrameHeight / 1024.0);
    RedLine(0, h, FFrameWidth, h);
}

void TCVTransitionEffects::DownUp1(int32_t step)
{
    ResetAt0(step);
    const int32_t y = Rounded(FFrameHeight * (1024 - step) / 1024.0);
    CopyInPlace(FToRows, 0, y, FFrameWidth, Rounded(step * FFrameHeight / 1024.0));
}

void TCVTransitionEffects::DownUp2(int32_t step)
{
    DownUp1(step);
    const int32_t y = Rounded(FFrameHeight * (1024 - step) / 1024.0);
    RedLine(0, y, FFrameWidth, y);
}

// Slides from the corners ------------------------------------------------------------------------------------

void TCVTransitionEffects::SlideFromCorner(int32_t step, int32_t SignX, int32_t SignY)
{
    ResetAt0(step);
    // The offsets shrink to 0 at step 1024. With a width of 800 and step 256, dx is 600: SignX -1
    // draws the picture at -600, so its last 200 columns show at the left edge, and SignX 1 shows
    // its first 200 at the right.
    const int32_t dx = Shr10(1024 - step, FFrameWidth);
    const int32_t dy = Shr10(1024 - step, FFrameHeight);
    FFramePicture->GetCanvas()->Draw(SignX * dx, SignY * dy, *FToPicture);
}

void TCVTransitionEffects::FromUpLeft(int32_t step)
{
    SlideFromCorner(step, -1, -1);
}

void TCVTransitionEffects::FromUpRight(int32_t step)
{
    SlideFromCorner(step, 1, -1);
}

void TCVTransitionEffects::FromBottomLeft(int32_t step)
{
    SlideFromCorner(step, -1, 1);
}

void TCVTransitionEffects::FromBottomRight(int32_t step)
{
    SlideFromCorner(step, 1, 1);
}

// Pushes and slides out, by columns and by rows --------------------------------------------------------------

void TCVTransitionEffects::MoveLeftRight1(int32_t step)
{
    const int32_t c = Shr10(step, FFrameWidth);
    // A push: both pictures move together. At c = 200 of 800 the frame starts with columns 600 ..
    // 799 of the to-picture, followed by columns 0 .. 599 of the from-picture.
    SplitColumns(c, FToRows, FFrameWidth - c, FFromRows, 0);
}

void TCVTransitionEffects::MoveLeftRight2(int32_t step)
{
    // The to-picture is read from column 0 and stands still, while the from-picture, starting at
    // c, slides out to the right and uncovers it.
    SplitColumns(Shr10(step, FFrameWidth), FToRows, 0, FFromRows, 0);
}

void TCVTransitionEffects::MoveRightLeft1(int32_t step)
{
    const int32_t c = Shr10(1024 - step, FFrameWidth);
    // The push to the left: c shrinks as the step grows, and the from-picture loses its first
    // width - c columns while the to-picture follows directly behind it.
    SplitColumns(c, FFromRows, FFrameWidth - c, FToRows, 0);
}

void TCVTransitionEffects::MoveRightLeft2(int32_t step)
{
    // Here the from-picture stands still and the to-picture slides in over it from the right, led
    // by its column 0.
    SplitColumns(Shr10(1024 - step, FFrameWidth), FFromRows, 0, FToRows, 0);
}

void TCVTransitionEffects::MoveUpDown1(int32_t step)
{
    const int32_t c = Shr10(step, FFrameHeight);
    // The push of MoveLeftRight1 turned to rows: the last c rows of the to-picture come in at the
    // top and press the from-picture down.
    SplitRows(c, FToRows, FFrameHeight - c, FFromRows, 0);
}

void TCVTransitionEffects::MoveUpDown2(int32_t step)
{
    // The to-picture stays in place and is uncovered from the top as the from-picture slides down.
    SplitRows(Shr10(step, FFrameHeight), FToRows, 0, FFromRows, 0);
}

void TCVTransitionEffects::MoveDownUp1(int32_t step)
{
    const int32_t c = Shr10(1024 - step, FFrameHeight);
    SplitRows(c, FFromRows, FFrameHeight - c, FToRows, 0);
}

void TCVTransitionEffects::MoveDownUp2(int32_t step)
{
    // The lower rows come from the same rows of the to-picture, not from its top.
    const int32_t c = Shr10(1024 - step, FFrameHeight);
    SplitRows(c, FFromRows, FFrameHeight - c, FToRows, c);
}

// Random points and boxes: only what is new since the last frame is drawn ------------------------------------

int32_t TCVTransitionEffects::Reveal(double Total)
{
    // The running total is rounded, not each difference, so rounding errors do not add up: totals
    // of 12.4 and 20.6 give 12 and then 9 new ones. A falling total gives a negative result, for
    // which the callers' loops draw nothing.
    const int32_t total = Rounded(Total);
    const int32_t fresh = total - FRevealed;
    FRevealed = total;
    return fresh;
}

void TCVTransitionEffects::RandomPoints(int32_t step)
{
    if (step == 0) {
        CopyInPlace(FFromRows, 0, 0, FFrameWidth, FFrameHeight);
        return;
    }
    // The total per row grows with the square of the step: for a width of 800 it is 1138 at step
    // 512 and 4551 at 1024. It goes far beyond the width because random columns repeat, and many
    // draws hit pixels already shown.
    const int32_t fresh = Reveal(FFrameWidth * double(step) * (step / 180.0) / 1024);
    for (int32_t y = 0; y < FFrameHeight; ++y)
        for (int32_t i = 0; i < fresh; ++i) {
            const int32_t x = qm::Random(FFrameWidth);
            std::memcpy(FFrameRows[y] + 3 * x, FToRows[y] + 3 * x, 3);
        }
}

void TCVTransitionEffects::RandomBoxes(int32_t step)
{
    if (step == 0) {
        CopyInPlace(FFromRows, 0, 0, FFrameWidth, FFrameHeight);
        return;
    }
    // The number of 8 x 8 boxes that cover the frame, 7500 for 800 x 600; it takes the place the
    // width has in RandomPoints.
    const double boxes = (int64_t{FFrameWidth} * FFrameHeight) / 64;
    const int32_t fresh = Reveal(step * boxes * (step / 180.0) / 1024);
    for (int32_t i = 0; i < fresh; ++i) {
        // Clearing the low three bits puts the box on a grid of 8, so 803 becomes 800. Boxes that
        // stick out at the right or bottom edge are cut by CopyInPlace.
        const int32_t x = qm::Random(FFrameWidth) & ~7;
        const int32_t y = qm::Random(FFrameHeight) & ~7;
        CopyInPlace(FToRows, x, y, 8, 8);
    }
}

// From and to the centre -------------------------------------------------------------------------------------

void TCVTransitionEffects::Center1(int32_t step)
{
    // The block of new picture grows with the step, so each frame can build on the last one after
    // the reset.
    ResetAt0(step);
    const TRect b = CentreBlock(step);
    CopyInPlace(FToRows, b.Left, b.Top, b.Right - b.Left, b.Bottom - b.Top);
}

void TCVTransitionEffects::Center2(int32_t step)
{
    // The old block shrinks, so the ring it gives up must be filled again: the whole to-picture is
    // laid down at each step before the smaller block goes on top.
    CopyInPlace(FToRows, 0, 0, FFrameWidth, FFrameHeight);
    const TRect b = CentreBlock(1024 - step);
    CopyInPlace(FFromRows, b.Left, b.Top, b.Right - b.Left, b.Bottom - b.Top);
}

void TCVTransitionEffects::CenterZoom1(int32_t step)
{
    ResetAt0(step);
    TCanvas& canvas = *FFramePicture->GetCanvas();
    SetStretchBltMode(canvas, HALFTONE);
    // Unlike Center1, which uncovers the picture in place, this squeezes the whole to-picture into
    // the block; at step 1024 the block is the full frame.
    canvas.StretchDraw(CentreBlock(step), *FToPicture);
}

void TCVTransitionEffects::CenterZoom2(int32_t step)
{
    CopyInPlace(FToRows, 0, 0, FFrameWidth, FFrameHeight);
    TCanvas& canvas = *FFramePicture->GetCanvas();
    SetStretchBltMode(canvas, HALFTONE);
    canvas.StretchDraw(CentreBlock(1024 - step), *FFromPicture);
}

// Pan-zoom ---------------------------------------------------------------------------------------------------

void TCVTransitionEffects::PanZoom(int32_t step)
{
    // This effect reads PanZoomSource alone; the from- and to-pictures play no part in it.
    if (!PanZoomSource)
        return;
    const auto edge = [step](int32_t Start, int32_t End) {
        // Moves an edge linearly and truncates it: from 100 to 300 at step 256 it gives 100 + 50 =
        // 150. Width and height are later taken from the truncated edges.
        return qm::TruncToInt32(Start - step * ((double(Start) - End) / 1024));
    };
    int32_t left = edge(StartRect.Left, EndRect.Left);
    int32_t top = edge(StartRect.Top, EndRect.Top);
    int32_t w = edge(StartRect.Right, EndRect.Right) - left;
    int32_t h = edge(StartRect.Bottom, EndRect.Bottom) - top;
    const int32_t sourceWidth = PanZoomSource->GetWidth(), sourceHeight = PanZoomSource->GetHeight();
    bool clipped = false;
    if (left < 0) {
        // The part left of the source is cut off: left -20 with w 200 becomes left 0 with w 180. A
        // rectangle wholly outside ends with w at or below 0, which the tests below catch.
        w += left;
        left = 0;
        clipped = true;
    }
    if (w > sourceWidth) {
        w = sourceWidth;
        clipped = true;
    }
    if (top < 0) {
        h += top;
        top = 0;
        clipped = true;
    }
    if (h > sourceHeight) {
        h = sourceHeight;
        clipped = true;
    }
    TRect dest{0, 0, FFrameWidth, FFrameHeight};
    if (clipped) {
        // The largest rectangle of the source's aspect that fits the frame, centred; nothing when the source
        // rectangle has no size.
        dest = TRect{};
        if (w > 0 && h > 0) {
            const double scale =
                double(w) / FFrameWidth > double(h) / FFrameHeight ? double(FFrameWidth) / w : double(FFrameHeight) / h;
            // For a 400 x 100 rectangle in an 800 x 600 frame the width is the tighter side, so
            // scale is 2, the size 800 x 200 and the top 300 - 100 = 200.
            const int32_t dw = Rounded(w * scale), dh = Rounded(h * scale);
            const int32_t dl = qm::TruncToInt32(FFrameWidth / 2.0 - dw / 2.0);
            const int32_t dt = qm::TruncToInt32(FFrameHeight / 2.0 - dh / 2.0);
            dest = TRect{dl, dt, dl + dw, dt + dh};
        }
        // The fitted picture may leave borders, where the previous frame would show through, so
        // the background is painted first, even when dest is empty.
        TCanvas& canvas = *FFramePicture->GetCanvas();
        if (auto* view = dynamic_cast<TCorvaneView*>(FOwnerView)) {
            view->DrawBackgroundToCanvas(canvas);
        } else {
            canvas.GetBrush()->SetColor(FOwnerView->GetBackground());
            canvas.FillRect(TRect{0, 0, FFrameWidth, FFrameHeight});
        }
    }
    // Also reached unclipped, when the moving rectangle itself is empty, and when a very flat one
    // rounds to no height; the frame then keeps what it holds.
    if (w <= 0 || h <= 0 || dest.Right <= dest.Left || dest.Bottom <= dest.Top)
        return;
    PanZoomSource->RenderToTBitmapEx(*FFramePicture, dest.Left, dest.Top, dest.Right - dest.Left,
                                     dest.Bottom - dest.Top, left, top, w, h, 255, rfNone, cvlNormal);
}
