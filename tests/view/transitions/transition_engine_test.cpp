// The transition engine: every built-in effect against a plain per-pixel model of its description, the table
// effects through their procedures, the timing curves, timed runs under a test clock, single frames and pan-zoom.
#include "view/transitions/transition_engine.h"

#include "core/base/random.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/windows/timer.h"
#include "tests/view/test_clock.h"
#include "tests/view/view_fixture.h"
#include "tests/view/view_test_util.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using qm::test::Pixel24;
using qm::test::TestClock;
using qm::test::TViewOnForm;

constexpr TColor kBackground = 0x336699;
constexpr int32_t kSeed = 12345;

// Distinct colours for the two pictures, so that every frame pixel tells where it came from.
TColor FromColour(int32_t x, int32_t y)
{
    // Blue is 0x10 here and 0xE0 in ToColour, which names the picture; red and green give the
    // column and row. The products must stay within a byte: x up to 85 and y up to 51. The largest
    // picture used, 80 x 40, reaches 237 and 195.
    return static_cast<TColor>((x * 3) | (y * 5) << 8 | 0x10 << 16);
}

TColor ToColour(int32_t x, int32_t y)
{
    return static_cast<TColor>((255 - x) | (200 - y) << 8 | 0xE0 << 16);
}

std::unique_ptr<TBitmap> Picture(int32_t W, int32_t H, TColor (*Colour)(int32_t, int32_t))
{
    auto b = qm::test::Bitmap24(W, H, 0);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const TColor c = Colour(x, y);
            uint8_t* p = b->ScanLine(y) + 3 * x;
            // Rows hold blue, green, red, while a TColor has red in its lowest byte, so the bytes
            // are stored in reverse.
            p[0] = static_cast<uint8_t>(c >> 16);
            p[1] = static_cast<uint8_t>(c >> 8);
            p[2] = static_cast<uint8_t>(c);
        }
    return b;
}

uint8_t Channel(TColor c, int32_t i)
{
    return static_cast<uint8_t>(c >> (8 * (2 - i))); // byte 0 of a pixel is blue, the colour's bits 16..23
}

// The inverse of Channel: bytes come in as blue, green, red. Nothing is masked, so a value above
// 255 would spill into the neighbouring channel.
TColor Make(const std::array<uint32_t, 3>& bytes)
{
    return static_cast<TColor>(bytes[0] << 16 | bytes[1] << 8 | bytes[2]);
}

// 18.5 becomes 18 but 11.5 becomes 12. The odd 37 x 23 frame meets both at step 512, so plain
// rounding up of halves would put the edge one pixel off.
int32_t Nearest(double v)
{
    return static_cast<int32_t>(std::nearbyint(v)); // the default rounding mode sends halves to even
}

// The frame each effect description gives, step after step, written per pixel.
struct Model
{
    // Frame and Revealed carry over from one Apply to the next, because many effects only add to
    // what is already shown. A model therefore serves one effect, and its steps must start at 0
    // and rise.
    int32_t W, H;
    std::vector<TColor> Frame;
    // Draws made so far by the random effects: per row for effect 25, over the whole frame for
    // effect 26.
    int32_t Revealed = 0;

    Model(int32_t w, int32_t h) : W(w), H(h), Frame(static_cast<size_t>(w * h), 0) {}
    TColor& F(int32_t x, int32_t y) { return Frame[static_cast<size_t>(y * W + x)]; }
    void Fill(TColor (*Colour)(int32_t, int32_t), int32_t x0, int32_t y0, int32_t w, int32_t h)
    {
        // Clipping here lets callers pass rectangles that overrun the frame, such as the 8 x 8
        // blocks of effect 26 on a height of 30. The picture is read at the frame's own
        // coordinates, so nothing is moved.
        for (int32_t y = std::max(y0, 0); y < std::min(y0 + h, H); ++y)
            for (int32_t x = std::max(x0, 0); x < std::min(x0 + w, W); ++x)
                F(x, y) = Colour(x, y);
    }
    void Reset(int32_t s)
    {
        // Only step 0 lays down the from-picture. Later steps keep the earlier frame and draw over
        // it.
        if (s == 0)
            Fill(FromColour, 0, 0, W, H);
    }
    void RedColumn(int32_t x)
    {
        // An edge at x = W lies outside and draws nothing. Effect 6 arrives there at step 1024, so
        // its last frame carries no red line.
        for (int32_t y = 0; x < W && y < H; ++y)
            F(x, y) = 0x0000FF;
    }
    void RedRow(int32_t y)
    {
        for (int32_t x = 0; y < H && x < W; ++x)
            F(x, y) = 0x0000FF;
    }
    void Mix(TColor (*A)(int32_t, int32_t), bool AIsBackground, TColor (*B)(int32_t, int32_t), bool BIsBackground,
             uint32_t WeightB)
    {
        // The two weights add up to 1024 and the shift drops the fraction: at weight 512, blue 16
        // and 224 mix to 120. A picture function may be null when its background flag is set,
        // since the flag is tested before the call.
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                const TColor a = AIsBackground ? kBackground : A(x, y);
                const TColor b = BIsBackground ? kBackground : B(x, y);
                std::array<uint32_t, 3> bytes{};
                for (int32_t i = 0; i < 3; ++i)
                    bytes[i] = (Channel(a, i) * (1024 - WeightB) + Channel(b, i) * WeightB) >> 10;
                F(x, y) = Make(bytes);
            }
    }
    // Frame pixel (x, y) from picture pixel (x - OX, y - OY) where that lies inside the picture.
    void Shifted(TColor (*Colour)(int32_t, int32_t), int32_t OX, int32_t OY)
    {
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                if (x - OX >= 0 && x - OX < W && y - OY >= 0 && y - OY < H)
                    F(x, y) = Colour(x - OX, y - OY);
    }
    void Apply(int32_t v, int32_t s);
};

void Model::Apply(int32_t v, int32_t s)
{
    // Scales by a step out of 1024 and cuts the fraction off: shr10(512, 37) is 18 and shr10(1,
    // 40) is 0. Cases that use Nearest instead round, and the two must not be swapped.
    const auto shr10 = [](int64_t a, int64_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a * b) >> 10); };
    switch (v) {
    case 1:
        Mix(FromColour, false, ToColour, false, s);
        break;
    case 2:
        Mix(FromColour, false, nullptr, true, s);
        break;
    case 3:
        Mix(nullptr, true, ToColour, false, s);
        break;
    case 4:
        // Fades out to the background in the first half and in from it in the second. Step 512
        // takes the second branch with weight 0, which gives the plain background.
        s < 512 ? Apply(2, 2 * s) : Apply(3, 2 * s - 1024);
        break;
    case 5:
    case 6:
        Reset(s);
        Fill(ToColour, 0, 0, shr10(s, W), H);
        if (v == 6)
            RedColumn(shr10(s, W));
        break;
    case 7:
    case 8: {
        Reset(s);
        // Start and width are rounded separately. For W = 37 at step 512 both are 18, so columns
        // 18 to 35 show the to-picture and column 36 still shows the old one.
        const int32_t x = Nearest(W * (1024 - s) / 1024.0);
        Fill(ToColour, x, 0, Nearest(s * W / 1024.0), H);
        if (v == 8)
            RedColumn(x);
        break;
    }
    case 9:
    case 10:
        Reset(s);
        Fill(ToColour, 0, 0, W, Nearest(s * H / 1024.0));
        if (v == 10)
            RedRow(Nearest(s * H / 1024.0));
        break;
    case 11:
    case 12: {
        Reset(s);
        // Rounded like the columns of effect 7, but H = 23 at step 512 gives 12 for both the start
        // and the height. Rows 12 to 23 are asked for, and Fill cuts off row 23.
        const int32_t y = Nearest(H * (1024 - s) / 1024.0);
        Fill(ToColour, 0, y, W, Nearest(s * H / 1024.0));
        if (v == 12)
            RedRow(y);
        break;
    }
    case 13:
    case 14:
    case 15:
    case 16: {
        Reset(s);
        // The to-picture slides in from a corner: upper left for 13, upper right for 14, lower
        // left for 15, lower right for 16. At step 0 the offsets are W and H, so none of it is
        // inside the frame yet.
        const int32_t dx = shr10(1024 - s, W), dy = shr10(1024 - s, H);
        Shifted(ToColour, v == 13 || v == 15 ? -dx : dx, v == 13 || v == 14 ? -dy : dy);
        break;
    }
    case 17:
    case 18:
    case 19:
    case 20: {
        // Column c divides the pictures. In 17 the to-picture pushes the old one right, in 18 the
        // old one slides right off a still to-picture, in 19 the push goes left, and in 20 the
        // to-picture slides in over a still old one. With W = 40 at step 512, c is 20 and effect
        // 17 shows to-column 20 at x = 0. Both sides of c are written, so no Reset is needed.
        const int32_t c = v <= 18 ? shr10(s, W) : shr10(1024 - s, W);
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                if (v == 17)
                    F(x, y) = x < c ? ToColour(W - c + x, y) : FromColour(x - c, y);
                if (v == 18)
                    F(x, y) = x < c ? ToColour(x, y) : FromColour(x - c, y);
                if (v == 19)
                    F(x, y) = x < c ? FromColour(W - c + x, y) : ToColour(x - c, y);
                if (v == 20)
                    F(x, y) = x < c ? FromColour(x, y) : ToColour(x - c, y);
            }
        break;
    }
    case 21:
    case 22:
    case 23:
    case 24: {
        // The same movements along y, with row c as the divide, except for the last effect.
        const int32_t c = v <= 22 ? shr10(s, H) : shr10(1024 - s, H);
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                if (v == 21)
                    F(x, y) = y < c ? ToColour(x, H - c + y) : FromColour(x, y - c);
                if (v == 22)
                    F(x, y) = y < c ? ToColour(x, y) : FromColour(x, y - c);
                if (v == 23)
                    F(x, y) = y < c ? FromColour(x, H - c + y) : ToColour(x, y - c);
                // Not the transpose of effect 20: here the old picture moves up and uncovers a
                // still to-picture.
                if (v == 24)
                    F(x, y) = y < c ? FromColour(x, H - c + y) : ToColour(x, y);
            }
        break;
    }
    case 25: {
        if (s == 0) {
            Reset(0);
            break;
        }
        // The total grows with the square of the step: for W = 40 it is 57 draws per row at step
        // 512 and 228 at step 1024. Only the difference, 171, is drawn in the later frame. At step
        // 1 the total rounds to 0.
        const int32_t total = Nearest(W * double(s) * (s / 180.0) / 1024);
        const int32_t fresh = total - Revealed;
        Revealed = total;
        // Rows outside, draws inside: the order decides which random number lands in which row, so
        // it must match the engine's. A column may be drawn twice, which uses up a draw without
        // showing a new pixel.
        for (int32_t y = 0; y < H; ++y)
            for (int32_t i = 0; i < fresh; ++i) {
                const int32_t x = qm::Random(W);
                F(x, y) = ToColour(x, y);
            }
        break;
    }
    case 26: {
        if (s == 0) {
            Reset(0);
            break;
        }
        // W * H / 64 is a whole-number division: 40 x 30 gives 18, hence 26 blocks at step 512 and
        // 102 at step 1024. The 8 x 2 frame gives 0, so no block is ever drawn there and it keeps
        // the from-picture.
        const int32_t total = Nearest(s * double((W * H) / 64) * (s / 180.0) / 1024);
        const int32_t fresh = total - Revealed;
        Revealed = total;
        for (int32_t i = 0; i < fresh; ++i) {
            // Clearing the low three bits moves the draw down to the 8-pixel grid, 37 to 32. x
            // must be drawn before y to follow the engine's sequence.
            const int32_t x = qm::Random(W) & ~7;
            const int32_t y = qm::Random(H) & ~7;
            Fill(ToColour, x, y, 8, 8);
        }
        break;
    }
    case 27:
    case 28: {
        // Effect 27 grows the to-picture out of the centre. Effect 28 shrinks the old picture into
        // it, so the whole to-picture is laid down afresh at each step to cover the larger block
        // of the step before.
        const int32_t d = v == 27 ? s : 1024 - s;
        if (v == 27)
            Reset(s);
        else
            Fill(ToColour, 0, 0, W, H);
        // For W = 37 and d = 512 the block starts at 18 - 9 = 9 and is 18 wide. At d = 1024 it
        // starts at 0 and is W wide, which covers the frame.
        Fill(v == 27 ? ToColour : FromColour, W / 2 - shr10(d, W / 2), H / 2 - shr10(d, H / 2), shr10(d, W),
             shr10(d, H));
        break;
    }
    default:
        FAIL() << "no model for effect " << v;
    }
}

struct EngineOnView
{
    explicit EngineOnView(int32_t W = 40, int32_t H = 30) : View(W, H), Engine(&*View)
    {
        View->SetBackGround(kBackground);
    }
    // Declared before Engine, so it is built first and destroyed last; the engine is constructed
    // with a pointer to this view.
    TViewOnForm<TCorvaneView> View;
    TCVTransitionEffects Engine;
};

// The first pixel where the destination differs from the model, as "x,y: got / want", or "".
std::string FirstDifference(const TBitmap& Got, Model& Want)
{
    for (int32_t y = 0; y < Want.H; ++y)
        for (int32_t x = 0; x < Want.W; ++x)
            if (Pixel24(Got, x, y) != Want.F(x, y))
                return std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(Pixel24(Got, x, y)) + " / " +
                       std::to_string(Want.F(x, y));
    return "";
}

TEST(TransitionEngine, BuiltInEffectsFollowTheirDescriptionsAtSteps0_1_512_1024)
{
    // The even size divides cleanly at step 512, the odd one brings in the rounding, and 8 x 2 is
    // smaller than one block of effect 26.
    for (const auto& [W, H] : {std::pair{40, 30}, std::pair{37, 23}, std::pair{8, 2}}) {
        auto from = Picture(W, H, FromColour);
        auto to = Picture(W, H, ToColour);
        for (int32_t v = cvttCrossDissolve; v <= cvttCenter2; ++v) {
            EngineOnView e;
            e.Engine.Transition = static_cast<TCVTransitionType>(v);
            e.Engine.PrepareBitmap(*from, *to);
            // The random effects draw from the generator: the model replays the engine's draws from the state
            // the engine started each frame with, and must use exactly as many.
            qm::RandomSeed(kSeed);
            // One model lives through the four steps, as one engine does. The bitmap below is new
            // for each step, so earlier reveals must be remembered by the engine itself.
            Model want(W, H);
            // Positions are in thousandths, and k * 1024 / 1000 turns them into steps 0, 1, 512
            // and 1024.
            for (const int32_t k : {0, 1, 500, 1000}) {
                TBitmap frame;
                const uint32_t before = qm::RandomState();
                e.Engine.CreateBitmapFrame(k, frame);
                const uint32_t after = qm::RandomState();
                // Goes back to the state before the engine's frame. If the model then ends in the
                // state the engine left, the next frame continues the same sequence.
                qm::RandomSeed(before);
                want.Apply(v, k * 1024 / 1000);
                EXPECT_EQ(qm::RandomState(), after) << "effect " << v;
                ASSERT_EQ(frame.GetWidth(), W);
                ASSERT_EQ(FirstDifference(frame, want), "") << "effect " << v << " at " << k << " on " << W << "x" << H;
            }
        }
    }
}

TEST(TransitionEngine, CentreZoomsStretchIntoTheCentreBlock)
{
    const int32_t W = 40, H = 30;
    auto from = Picture(W, H, FromColour);
    auto to = Picture(W, H, ToColour);
    for (const int32_t v : {cvttCenterZoom1, cvttCenterZoom2}) {
        EngineOnView e;
        e.Engine.Transition = static_cast<TCVTransitionType>(v);
        e.Engine.PrepareBitmap(*from, *to);
        TBitmap frame;
        e.Engine.CreateBitmapFrame(0, frame);
        EXPECT_EQ(Pixel24(frame, 5, 5), FromColour(5, 5)) << v;
        e.Engine.CreateBitmapFrame(500, frame);
        // Block at step 512: x = 20 - 10 = 10, width 20; y = 15 - 7 = 8, height 15.
        const TColor outside = v == cvttCenterZoom1 ? FromColour(2, 2) : ToColour(2, 2);
        EXPECT_EQ(Pixel24(frame, 2, 2), outside) << v;
        // Column 9 is the last one outside the block and column 10 the first inside. Inside, only
        // a difference from the surrounding picture is asked for, so the exact stretched colours
        // are left open.
        EXPECT_EQ(Pixel24(frame, 9, 8), v == cvttCenterZoom1 ? FromColour(9, 8) : ToColour(9, 8)) << v;
        EXPECT_NE(Pixel24(frame, 10, 8), v == cvttCenterZoom1 ? FromColour(10, 8) : ToColour(10, 8)) << v;
        e.Engine.CreateBitmapFrame(1000, frame);
        EXPECT_EQ(Pixel24(frame, 0, 0), ToColour(0, 0)) << v;
        EXPECT_EQ(Pixel24(frame, W - 1, H - 1), ToColour(W - 1, H - 1)) << v;
    }
}

TEST(TransitionEngine, TableEffectsCopyTheFromPictureAtStep0AndCallTheirProcedureAfter)
{
    const int32_t W = 48, H = 36;
    auto from = Picture(W, H, FromColour);
    auto to = Picture(W, H, ToColour);
    for (const int32_t v : {31, 77, 115, 163}) {
        EngineOnView e;
        e.Engine.Transition = static_cast<TCVTransitionType>(v);
        e.Engine.PrepareBitmap(*from, *to);
        TBitmap frame;
        e.Engine.CreateBitmapFrame(0, frame);
        EXPECT_EQ(Pixel24(frame, W / 2, H / 2), FromColour(W / 2, H / 2)) << v;
        // Step 512 is 50 %: the procedure itself on a copy of the from-picture draws the same frame.
        e.Engine.CreateBitmapFrame(500, frame);
        // The procedure may leave part of the frame as it was, so its target has to start as the
        // from-picture, just as the engine's frame does.
        auto expected = Picture(W, H, FromColour);
        auto prev = Picture(W, H, FromColour);
        auto next = Picture(W, H, ToColour);
        SetStretchBltMode(*expected->GetCanvas(), HALFTONE);
        // Effect values count from 1 and the table from 0, hence v - 1.
        CVTransitionList[static_cast<size_t>(v - 1)].Proc(*expected->GetCanvas(), *prev, *next, TRect{0, 0, W, H}, 1,
                                                          50);
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                ASSERT_EQ(Pixel24(frame, x, y), Pixel24(*expected, x, y)) << v << " at " << x << "," << y;
    }
}

TEST(TransitionEngine, StepsFollowTheTimingCurves)
{
    struct Case
    {
        uint32_t Elapsed, Duration;
        TCVTransitionTiming Timing;
        int32_t Step;
    };
    // Linear steps are cut off, not rounded: 999 of 1000 ms gives 1022.98 and so 1022. A run past
    // its duration is held at 1024. The exponential curve does not touch the ends of the range: it
    // starts at 6 and stands at 1003 when the time is up.
    const Case cases[] = {
        {0, 1000, cvttLinear, 0},
        {500, 1000, cvttLinear, 512},
        {999, 1000, cvttLinear, 1022},
        {2000, 1000, cvttLinear, 1024},
        {0, 1000, cvttExponential, 6},
        {1000, 1000, cvttExponential, 1003},
        {980, 1000, cvttLogarithmic, 1024},
        {500, 1000, cvttLogarithmic, 886},
        // The logarithmic curve is negative early in a run (minus infinity at 0): those steps are 0.
        {0, 1000, cvttLogarithmic, 0},
        {1, 1000, cvttLogarithmic, 0},
        // A duration of 0 counts as 1 ms.
        {0, 0, cvttLinear, 0},
        {1, 0, cvttLinear, 1024},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TCVTransitionEffects::StepForElapsed(c.Elapsed, c.Duration, c.Timing), c.Step)
            << c.Elapsed << "/" << c.Duration << " timing " << int(c.Timing);
}

void PrepareRun(EngineOnView& e, TCVTransitionType Type, int32_t W, int32_t H)
{
    // Sets up a run without PrepareBitmap: the sizes come first, then the pictures are drawn into
    // the engine's own from and to bitmaps.
    e.Engine.Transition = Type;
    e.Engine.SetSizes(W, H);
    auto from = Picture(W, H, FromColour);
    auto to = Picture(W, H, ToColour);
    e.Engine.GetFromPicture()->GetCanvas()->Draw(0, 0, *from);
    e.Engine.GetToPicture()->GetCanvas()->Draw(0, 0, *to);
}

TEST(TransitionEngine, RunsDoNotStartWithoutAFrame)
{
    TestClock clock;
    for (const auto& [W, H] : {std::pair{1, 1}, std::pair{0, 20}, std::pair{20, 0}}) {
        EngineOnView e;
        int32_t stops = 0;
        // A run that never started must not report a stop either, nor leave a paint lock or an
        // active timer behind.
        e.Engine.OnTransitionStop = [&](TObject*) { ++stops; };
        PrepareRun(e, cvttCrossDissolve, W, H);
        e.Engine.Run(true);
        EXPECT_FALSE(e.Engine.GetRunning()) << W << "x" << H;
        EXPECT_EQ(e.View->GetPaintLock(), 0);
        EXPECT_FALSE(e.Engine.GetTimer()->GetActive());
        EXPECT_EQ(stops, 0);
    }
    // Here the size is good, so it is the effect cvttNone alone that keeps the run from starting.
    EngineOnView none;
    PrepareRun(none, cvttNone, 20, 20);
    none.Engine.Run(true);
    EXPECT_FALSE(none.Engine.GetRunning());
}

// Time moves only when the test changes clock.Now, and ticks come only from FireTimer. With a
// duration of 100 the three ticks fall at 0, 50 and 110 ms, giving steps 0, 512 and 1024.
TEST(TransitionEngine, ATimedRunTicksFromStep0ToTheEndAndStopsOnce)
{
    TestClock clock;
    EngineOnView e(40, 30);
    std::vector<int32_t> reported;
    int32_t stops = 0;
    e.Engine.OnTransitionStep = [&](TObject* Sender, int32_t step) {
        EXPECT_EQ(Sender, &*e.View);
        reported.push_back(step);
    };
    e.Engine.OnTransitionStop = [&](TObject* Sender) {
        EXPECT_EQ(Sender, &*e.View);
        ++stops;
    };
    PrepareRun(e, cvttCrossDissolve, 40, 30);
    e.Engine.Duration = 100;
    e.Engine.Run(true);
    ASSERT_TRUE(e.Engine.GetRunning());
    EXPECT_EQ(e.View->GetPaintLock(), 1);
    // A restart begins again without a second lock.
    e.Engine.Run(true);
    EXPECT_EQ(e.View->GetPaintLock(), 1);

    qm::FireTimer(*e.Engine.GetTimer());
    // The first tick draws step 0 (the from-picture) and copies it to the view.
    const TBitmap& surface = *e.View->GetSurface();
    // Decoded through the surface's own pixel format, which need not be 24 bits as in the frames.
    const TRGBQuad first = qm::DecodeTBitmapPixel(surface.ScanLine(3), 5, surface.GetPixelFormat(), nullptr);
    EXPECT_EQ(Make({first.rgbBlue, first.rgbGreen, first.rgbRed}), FromColour(5, 3));

    clock.Now += 50;
    qm::FireTimer(*e.Engine.GetTimer());
    clock.Now += 60;
    qm::FireTimer(*e.Engine.GetTimer());
    // The handler hears the step stored by the tick before: the first 0 is the starting value, the
    // second is from the first tick, and 512 arrives on the last. 1024 is stored but not reported.
    EXPECT_EQ(reported, (std::vector<int32_t>{0, 0, 512}));
    // With update on stop the last tick leaves the to-picture on the view.
    const TRGBQuad last = qm::DecodeTBitmapPixel(surface.ScanLine(3), 5, surface.GetPixelFormat(), nullptr);
    EXPECT_EQ(Make({last.rgbBlue, last.rgbGreen, last.rgbRed}), ToColour(5, 3));
    EXPECT_FALSE(e.Engine.GetRunning());
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(e.View->GetPaintLock(), 0);
    EXPECT_EQ(e.Engine.GetFrameCount(), 3);
    EXPECT_EQ(e.Engine.GetStep(), 1024); // stored on the stopping tick too
    // After the stop the frame bitmap is down to a width of 1 and no longer holds the 40 x 30
    // picture.
    EXPECT_EQ(e.Engine.GetFramePicture()->GetWidth(), 1);
    // Further ticks do nothing.
    qm::FireTimer(*e.Engine.GetTimer());
    EXPECT_EQ(reported.size(), 3u);
}

TEST(TransitionEngine, AStepHandlerThatStopsTheRunEndsTheTick)
{
    TestClock clock;
    EngineOnView e;
    PrepareRun(e, cvttRandomPoints, 40, 30);
    // Stop is called from inside the tick. The tick must notice this when the handler returns and
    // leave before counting a frame, which is why the count stays 0.
    e.Engine.OnTransitionStep = [&](TObject*, int32_t) { e.Engine.Stop(); };
    e.Engine.Run(false);
    qm::FireTimer(*e.Engine.GetTimer());
    EXPECT_FALSE(e.Engine.GetRunning());
    EXPECT_EQ(e.Engine.GetFrameCount(), 0);
}

TEST(TransitionEngine, SingleFramesNeedAPreparedEngineAndCapTheirStep)
{
    EngineOnView e;
    e.Engine.Transition = cvttCrossDissolve;
    auto from = Picture(20, 10, FromColour);
    auto to = Picture(20, 10, ToColour);
    TBitmap frame;
    e.Engine.CreateBitmapFrame(500, frame); // nothing prepared yet
    EXPECT_EQ(frame.GetWidth(), 0);

    e.Engine.PrepareBitmap(*from, *to);
    e.Engine.CreateBitmapFrame(2000, frame);
    // 2000 would be step 2048 and is held at 1024; -5 below is raised to 0 in the same way.
    EXPECT_EQ(e.Engine.GetStep(), 1024);
    EXPECT_EQ(Pixel24(frame, 3, 4), ToColour(3, 4));
    e.Engine.CreateBitmapFrame(-5, frame);
    EXPECT_EQ(e.Engine.GetStep(), 0);
    EXPECT_EQ(e.View->GetPaintLock(), 0); // preparing takes and gives back no paint lock

    // Pictures of two sizes, or not of 24 bits, prepare nothing: no frame is drawn from stale rows.
    auto other = Picture(21, 10, ToColour);
    // The engine still holds the valid pair from above, so an empty frame shows that a refused
    // pair also drops the earlier preparation.
    e.Engine.PrepareBitmap(*from, *other);
    TBitmap untouched;
    e.Engine.CreateBitmapFrame(500, untouched);
    EXPECT_EQ(untouched.GetWidth(), 0);
    auto grey = Picture(20, 10, ToColour);
    grey->SetPixelFormat(pf8bit);
    e.Engine.PrepareBitmap(*from, *grey);
    e.Engine.CreateBitmapFrame(500, untouched);
    EXPECT_EQ(untouched.GetWidth(), 0);
}

TEST(TransitionEngine, PanZoomShowsItsRectangleWholeOrLetterBoxedWhenClipped)
{
    EngineOnView e(80, 40); // the view's background covers its client area, which the frame matches
    TCVBitmap source;
    source.Allocate(40, 20, cv24RGB);
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            uint8_t* p = source.GetScanLine(y) + 3 * x;
            p[0] = static_cast<uint8_t>(x * 5);
            p[1] = static_cast<uint8_t>(y * 9);
            p[2] = 77;
        }
    // The pixels checked below come from the source or the background, not from these two
    // pictures, although they are still handed to PrepareBitmap.
    auto from = Picture(80, 40, FromColour);
    auto to = Picture(80, 40, ToColour);
    e.Engine.Transition = cvttPanZoom;
    e.Engine.PanZoomSource = &source;

    // Equal rectangles inside the picture: every frame is that rectangle stretched over the whole frame.
    e.Engine.StartRect = e.Engine.EndRect = TRect{10, 5, 30, 15};
    e.Engine.PrepareBitmap(*from, *to);
    TBitmap expected;
    expected.SetPixelFormat(pf24bit);
    expected.SetSize(80, 40);
    // The 20 x 10 rectangle at (10, 5) fills 80 x 40, a scale of 4 both ways. Because start and
    // end are equal, one expected picture serves for the three positions.
    source.RenderToTBitmapEx(expected, 0, 0, 80, 40, 10, 5, 20, 10, 255, rfNone, cvlNormal);
    for (const int32_t k : {0, 500, 1000}) {
        TBitmap frame;
        e.Engine.CreateBitmapFrame(k, frame);
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{79, 39}, std::pair{41, 17}})
            EXPECT_EQ(Pixel24(frame, x, y), Pixel24(expected, x, y)) << k << " at " << x << "," << y;
    }

    // Left edge outside: 30 x 20 source pixels at scale 2 give 60 x 40, centred at x = 10, background beside.
    e.Engine.StartRect = e.Engine.EndRect = TRect{-10, 0, 30, 20};
    e.Engine.PrepareBitmap(*from, *to);
    TBitmap frame;
    e.Engine.CreateBitmapFrame(500, frame);
    TBitmap boxed;
    boxed.SetPixelFormat(pf24bit);
    boxed.SetSize(80, 40);
    // Only columns 0 to 29 of the source lie inside the rectangle. They land on frame columns 10
    // to 69, so 9 and 70 are the nearest background columns on either side.
    source.RenderToTBitmapEx(boxed, 10, 0, 60, 40, 0, 0, 30, 20, 255, rfNone, cvlNormal);
    EXPECT_EQ(Pixel24(frame, 9, 20), kBackground);
    EXPECT_EQ(Pixel24(frame, 70, 20), kBackground);
    for (const auto& [x, y] : {std::pair{10, 0}, std::pair{69, 39}, std::pair{40, 21}})
        EXPECT_EQ(Pixel24(frame, x, y), Pixel24(boxed, x, y)) << x << "," << y;
}

} // namespace
