// Transition effect procedures and their table: names, metrics, the copy effects pixel for pixel, the region
// effects against regions built here from their descriptions, full cover at 100 % and small frames (u = 0).
#include "view/transitions/transitions.h"

#include "core/base/random.h"
#include "tests/view/view_test_util.h"
#include "view/transitions/transition_regions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace {

using qm::test::Bitmap24;
using qm::test::Pixel24;

constexpr TColor kTransitionsOld = 0x000000;

// The next picture's pixel (x, y): unique for frames up to 256 x 64 and never kTransitionsOld.
TColor NextColour(int32_t x, int32_t y)
{
    return static_cast<TColor>(0x800000 | (y << 8) | x);
}

// A frame showing the old picture, the next picture, and a way to run one procedure on them.
struct Scene
{
    Scene(int32_t w, int32_t h)
        : W(w), H(h), Frame(Bitmap24(w, h, kTransitionsOld)), Next(Bitmap24(w, h, kTransitionsOld)),
          Prev(Bitmap24(w, h, kTransitionsOld))
    {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                Next->GetCanvas()->SetPixel(x, y, NextColour(x, y));
        Frame->GetCanvas()->SetStretchBltMode(HALFTONE);
    }

    void Run(TEffectProc proc, int32_t percent)
    {
        proc(*Frame->GetCanvas(), *Prev, *Next, Rect(0, 0, W, H), 1, percent);
    }

    TColor At(int32_t x, int32_t y) const { return Pixel24(*Frame, x, y); }

    // Every pixel shows the next picture where Region holds it and the old picture elsewhere; "" when so, else
    // the first pixel that differs.
    std::string Matches(const qm::TRegion& region) const
    {
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                const TColor want = region.Contains(x, y) ? NextColour(x, y) : kTransitionsOld;
                if (At(x, y) != want)
                    return "pixel " + std::to_string(x) + "," + std::to_string(y);
            }
        return "";
    }

    int32_t W, H;
    std::unique_ptr<TBitmap> Frame, Next, Prev;
};

TEffectProc ProcOf(TCVTransitionType v)
{
    return CVTransitionList[static_cast<size_t>(v) - 1].Proc;
}

TEST(TransitionList, Holds163NamesWithProceduresFromValue31)
{
    ASSERT_EQ(CVTransitionList.size(), 163u);
    std::set<std::string_view> names;
    std::set<TEffectProc> procs;
    for (size_t i = 0; i < CVTransitionList.size(); ++i) {
        names.insert(CVTransitionList[i].Name);
        EXPECT_EQ(CVTransitionList[i].Proc != nullptr, i >= 30) << i;
        if (CVTransitionList[i].Proc)
            procs.insert(CVTransitionList[i].Proc);
    }
    EXPECT_EQ(names.size(), 163u);
    EXPECT_EQ(procs.size(), 133u);
    struct Case
    {
        size_t Entry;
        std::string_view Name;
    };
    const Case cases[] = {{0, "Cross Fade"},
                          {29, "Expand In to Center"},
                          {cvttExpandFromLeft - 1, "Expand from Left"},
                          {cvttBarsFrombothSides - 1, "Bars from both Sides"},
                          {cvttDiagonalSweepCounterClockwise - 1, "Diagonal Sweep Counter-Clockwise"},
                          {cvttPushAndSqueezeUp - 1, "Push and Squeeze up"},
                          {cvttRectanglesFromTheBottom - 1, "Rectangles from the Bottom"}};
    for (const Case& c : cases)
        EXPECT_EQ(CVTransitionList[c.Entry].Name, c.Name);
    EXPECT_EQ(cvttExpandFromLeft, 31);
    EXPECT_EQ(cvttRectanglesFromTheBottom, 163);
    EXPECT_EQ(ProcOf(cvttExpandFromLeft), &Effect002);
    EXPECT_EQ(ProcOf(cvttCurvedWipeFromBottomRight), &Effect083);
    EXPECT_EQ(ProcOf(cvttRectanglesFromTheBottom), &Effect148);
}

TEST(EffectMetrics, GivesProgressInTheFramesProportionAndANinetiethOfTheLongerSide)
{
    struct Case
    {
        int32_t W, H, Percent, px, py, u;
    };
    const Case cases[] = {
        {160, 120, 5, 8, 6, 2},  {160, 120, 50, 80, 60, 2}, {160, 120, 100, 160, 120, 2},
        {45, 45, 5, 2, 2, 1},    {44, 30, 50, 22, 15, 0},   {30, 44, 50, 15, 22, 0},
        {134, 10, 33, 44, 3, 1}, {135, 10, 0, 0, 0, 2},     {0, 0, 50, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const TEffectMetrics m = EffectMetrics(Rect(0, 0, c.W, c.H), 1, c.Percent);
        EXPECT_EQ(m.W, c.W);
        EXPECT_EQ(m.px, c.px) << c.W << "x" << c.H << " " << c.Percent;
        EXPECT_EQ(m.py, c.py) << c.W << "x" << c.H << " " << c.Percent;
        EXPECT_EQ(m.u, c.u) << c.W << "x" << c.H;
    }
}

TEST(RotatePoints, TurnsClockwiseOnScreenAndRoundsHalvesToEven)
{
    TPoint p[] = {{10, 0}, {0, 0}, {1, 0}};
    RotatePoints(p, 3, 0, 0, std::numbers::pi / 2);
    EXPECT_EQ(p[0], (TPoint{0, 10})); // three o'clock turns to six o'clock (y grows downward)
    EXPECT_EQ(p[1], (TPoint{0, 0}));
    TPoint half[] = {{1, 1}};
    RotatePoints(half, 1, 0, 0, std::numbers::pi / 6); // (0.366, 1.366) rounds to (0, 1)
    EXPECT_EQ(half[0], (TPoint{0, 1}));
}

// Every procedure at 0, 5, 50 and 100 % on the three frame sizes: nothing crashes or divides by zero (u = 0 on
// 44 x 30), and at 100 % the frame shows the whole next picture, except where the effect says otherwise.
TEST(TransitionEffects, AllDrawWithoutFaultAndCoverTheFrameAt100)
{
    // The push effects move what the frame showed; the sweeps stop a step short of the full circle.
    const std::set<TEffectProc> partial = {&Effect129, &Effect128, &Effect133, &Effect132, &Effect131,
                                           &Effect130, &Effect135, &Effect134, &Effect143, &Effect144};
    // On odd sizes these meet at the centre line W div 2 (H div 2) from both sides and leave it, or (rotating
    // shapes) reach centre ± half the progress and leave the last column and row.
    const std::set<TEffectProc> oddGap = {&Effect109, &Effect079, &Effect068, &Effect085, &Effect149, &Effect150};
    // Halves of the picture stretched by one pixel over the centre: covered, shifted by a pixel at the seam.
    const std::set<TEffectProc> seam = {&Effect013, &Effect030, &Effect056, &Effect057};
    const TSize sizes[] = {{160, 120}, {45, 45}, {44, 30}};
    for (const TSize& size : sizes)
        for (size_t i = 30; i < CVTransitionList.size(); ++i) {
            const TEffect& e = CVTransitionList[i];
            for (int32_t percent : {0, 5, 50}) {
                Scene s(size.cx, size.cy);
                s.Run(e.Proc, percent);
                EXPECT_EQ(s.Frame->GetCanvas()->GetClipRegion(), nullptr);
            }
            Scene s(size.cx, size.cy);
            s.Run(e.Proc, 100);
            const bool odd = size.cx % 2 == 1 || size.cy % 2 == 1;
            if (partial.count(e.Proc) || (odd && oddGap.count(e.Proc)))
                continue;
            int32_t old = 0;
            for (int32_t y = 0; y < size.cy; ++y)
                for (int32_t x = 0; x < size.cx; ++x)
                    old += s.At(x, y) == kTransitionsOld;
            EXPECT_EQ(old, 0) << e.Name << " " << size.cx << "x" << size.cy;
            if (!seam.count(e.Proc)) {
                EXPECT_EQ(s.Matches(CreateRectRgn(0, 0, size.cx, size.cy)), "")
                    << e.Name << " " << size.cx << "x" << size.cy;
            }
        }
}

TEST(TransitionEffects, CopyEffectsPlaceAndStretchTheNextPicture)
{
    Scene wipe(160, 120);
    wipe.Run(&Effect043, 50); // wipe from top left: N[0, 0, 80, 60] in place
    EXPECT_EQ(wipe.Matches(CreateRectRgn(0, 0, 80, 60)), "");

    Scene slide(160, 120);
    slide.Run(&Effect004, 50); // slide in from left: N → (-80, 0, 80, 120)
    EXPECT_EQ(slide.At(0, 7), NextColour(80, 7));
    EXPECT_EQ(slide.At(79, 7), NextColour(159, 7));
    EXPECT_EQ(slide.At(80, 7), kTransitionsOld);

    Scene expand(160, 120);
    expand.Run(&Effect002, 50); // expand from left: N → (0, 0, 80, 120), halving each row
    EXPECT_EQ(expand.At(80, 5), kTransitionsOld);
    // Under HALFTONE pixel 10 is the mean of next pixels 20 and 21 of the row.
    const TColor mean = expand.At(10, 5);
    EXPECT_EQ(mean & 0xFFFF00, NextColour(20, 5) & 0xFFFF00);
    EXPECT_TRUE((mean & 0xFF) == 20 || (mean & 0xFF) == 21);

    Scene push(160, 120);
    push.Run(&Effect129, 50); // push left: the frame's right half moves left, then N[0, 0, 80, 120] on the right
    EXPECT_EQ(push.At(0, 3), kTransitionsOld);
    EXPECT_EQ(push.At(80, 3), NextColour(0, 3));
    push.Run(&Effect129, 50); // a second frame pushes what the first drew
    EXPECT_EQ(push.At(0, 3), NextColour(0, 3));
}

// A copy of the next picture (of the frame, when Self) stretched from Source into Dest.
struct Copy
{
    TRect Source;
    TRect Dest;
    bool Self = false;
};

// N → D: the whole next picture stretched into D.
Copy Whole(const TEffectMetrics& m, const TRect& d)
{
    return {{0, 0, m.W, m.H}, d};
}

// N[S]: part S of the next picture in its own place.
Copy Same(const TRect& s)
{
    return {s, s};
}

// N[S] → D mirrored along one axis: S kept within the picture, D's edges swapped one pixel outward, so the
// stretch runs backward.
Copy Mirrored(const TEffectMetrics& m, TRect s, TRect d, bool horizontal)
{
    s = {std::max(s.Left, 0), std::max(s.Top, 0), std::min(s.Right, m.W), std::min(s.Bottom, m.H)};
    if (horizontal)
        d = {d.Right + 1, d.Top, d.Left - 1, d.Bottom};
    else
        d = {d.Left, d.Bottom + 1, d.Right, d.Top - 1};
    return {s, d};
}

// The roll edges of the unrolls at the positions the copy cases meet, worked out by hand: Near for an unroll from
// the near side at Pos of Size, Far for one from the far side, whose edge E = Size - Pos moves back. Before a
// fifth of the way the roll runs half a roll ahead (Pos + Pos / 2, E - Pos / 2); within the last fifth it reaches
// halfway to the far side (Pos + (Size - Pos) / 2, E - E / 2); between, a tenth of the size ahead.
struct RollEdges
{
    int32_t Size, Pos, Near, Far;
};
constexpr RollEdges kRollEdges[] = {
    {160, 0, 0, 160}, {160, 8, 12, 148}, {160, 80, 96, 64}, {160, 160, 160, 0}, // 160 / 5 = 32, 160 / 10 = 16
    {120, 0, 0, 120}, {120, 6, 9, 111},  {120, 60, 72, 48}, {120, 120, 120, 0}, // 120 / 5 = 24, 120 / 10 = 12
    {45, 0, 0, 45},   {45, 2, 3, 42},    {45, 23, 27, 18},  {45, 45, 45, 0},    // 45 / 5 = 9, 45 / 10 = 4
    {44, 0, 0, 44},   {44, 2, 3, 41},    {44, 22, 26, 18},  {44, 44, 44, 0},    // 44 / 5 = 8, 44 / 10 = 4
    {30, 0, 0, 30},   {30, 1, 1, 29},    {30, 15, 18, 12},  {30, 30, 30, 0},    // 30 / 5 = 6, 30 / 10 = 3
};

const RollEdges& RollEdgesAt(int32_t pos, int32_t size)
{
    for (const RollEdges& r : kRollEdges)
        if (r.Size == size && r.Pos == pos)
            return r;
    ADD_FAILURE() << "no worked roll edge for " << pos << " of " << size;
    static const RollEdges none{};
    return none;
}

int32_t RollEdgeNear(int32_t pos, int32_t size)
{
    return RollEdgesAt(pos, size).Near;
}

int32_t RollEdgeFar(int32_t pos, int32_t size)
{
    return RollEdgesAt(pos, size).Far;
}

using CopyRows = std::vector<Copy> (*)(const TEffectMetrics&);

struct CopyCase
{
    TEffectProc Proc;
    CopyRows Copies;
};

// Every copy effect's row, written out as the list of copies it makes, in order.
const CopyCase kCopyCases[] = {
    // Expands: the whole next picture into a growing rectangle.
    {&Effect002,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{Whole(m, {0, 0, m.px, m.H})};
     }},
    {&Effect001,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{Whole(m, {m.W - m.px, 0, m.W, m.H})};
     }},
    {&Effect019,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{Whole(m, {0, 0, m.W, m.py})};
     }},
    {&Effect018,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{Whole(m, {0, m.H - m.py, m.W, m.H})};
     }},
    {&Effect037,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{Whole(m, {0, 0, m.px, m.py})};
     }},
    {&Effect036,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{Whole(m, {m.W - m.px, 0, m.W, m.py})};
     }},
    {&Effect038,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{Whole(m, {0, m.H - m.py, m.px, m.H})};
     }},
    {&Effect035,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{Whole(m, {m.W - m.px, m.H - m.py, m.W, m.H})};
     }},
    {&Effect027,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{Whole(m, {0, (m.H - m.py) / 2, m.W, (m.H + m.py) / 2})};
     }},
    {&Effect010,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{Whole(m, {(m.W - m.px) / 2, 0, (m.W + m.px) / 2, m.H})};
     }},
    // Expands in: the part shown stretched over the frame and beyond.
    {&Effect008,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{{{m.W - m.px, 0, m.W, m.H}, {m.px - m.W, 0, m.W, m.H}}};
     }},
    {&Effect007,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{{{0, 0, m.px, m.H}, {0, 0, 2 * m.W - m.px, m.H}}};
     }},
    {&Effect025,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{{{0, m.H - m.py, m.W, m.H}, {0, m.py - m.H, m.W, m.H}}};
     }},
    {&Effect024,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{{{0, 0, m.W, m.py}, {0, 0, m.W, 2 * m.H - m.py}}};
     }},
    {&Effect009,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{{{(m.W - m.px) / 2, 0, (m.W + m.px) / 2, m.H}, {m.px - m.W, 0, 2 * m.W - m.px, m.H}}};
     }},
    {&Effect026,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{{{0, (m.H - m.py) / 2, m.W, (m.H + m.py) / 2}, {0, m.py - m.H, m.W, 2 * m.H - m.py}}};
     }},
    {&Effect013,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{{{0, 0, m.W / 2 + 1, m.H}, {0, 0, m.px / 2 + 1, m.H}},
                                  {{m.W / 2, 0, m.W, m.H}, {m.W - m.px / 2 - 1, 0, m.W, m.H}}};
     }},
    {&Effect030,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{{{0, 0, m.W, m.H / 2 + 1}, {0, 0, m.W, m.py / 2 + 1}},
                                  {{0, m.H / 2, m.W, m.H}, {0, m.H - m.py / 2 - 1, m.W, m.H}}};
     }},
    // Wipes: parts of the next picture in place.
    {&Effect043,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{Same({0, 0, m.px, m.py})};
     }},
    {&Effect046,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{Same({m.W - m.px, 0, m.W, m.py})};
     }},
    {&Effect044,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{Same({0, m.H - m.py, m.px, m.H})};
     }},
    {&Effect045,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{Same({m.W - m.px, m.H - m.py, m.W, m.H})};
     }},
    {&Effect028,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{Same({0, (m.H - m.py) / 2, m.W, (m.H + m.py) / 2})};
     }},
    {&Effect012,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{Same({0, 0, m.px / 2 + 1, m.H}), Same({m.W - m.px / 2 - 1, 0, m.W, m.H})};
     }},
    {&Effect011,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{Same({(m.W - m.px) / 2, 0, (m.W + m.px) / 2, m.H})};
     }},
    {&Effect029,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{Same({0, 0, m.W, m.py / 2 + 1}), Same({0, m.H - m.py / 2 - 1, m.W, m.H})};
     }},
    {&Effect055,
     [](const TEffectMetrics& m) {
         const int32_t a = m.px / 2 + 1;
         const int32_t b = m.py / 2 + 1;
         return std::vector<Copy>{Same({0, 0, a, b}), Same({0, m.H - b, a, m.H}), Same({m.W - a, m.H - b, m.W, m.H}),
                                  Same({m.W - a, 0, m.W, b})};
     }},
    // Build-ups: the part shown in place, the strip ahead of it stretched over the rest.
    {&Effect017,
     [](const TEffectMetrics& m) {
         const int32_t u = std::max(m.u, 1);
         return std::vector<Copy>{Same({m.W - m.px, 0, m.W, m.H}),
                                  {{std::max(m.W - m.px - m.W / u, 0), 0, m.W - m.px, m.H}, {0, 0, m.W - m.px, m.H}}};
     }},
    {&Effect016,
     [](const TEffectMetrics& m) {
         const int32_t u = std::max(m.u, 1);
         return std::vector<Copy>{Same({0, 0, m.px, m.H}),
                                  {{m.px, 0, std::min(m.W / u + m.px, m.W), m.H}, {m.px, 0, m.W, m.H}}};
     }},
    {&Effect034,
     [](const TEffectMetrics& m) {
         const int32_t u = std::max(m.u, 1);
         return std::vector<Copy>{Same({0, m.H - m.py, m.W, m.H}),
                                  {{0, std::max(m.H - m.py - m.H / u, 0), m.W, m.H - m.py}, {0, 0, m.W, m.H - m.py}}};
     }},
    {&Effect033,
     [](const TEffectMetrics& m) {
         const int32_t u = std::max(m.u, 1);
         return std::vector<Copy>{Same({0, 0, m.W, m.py}),
                                  {{0, m.py, m.W, std::min(m.H / u + m.py, m.H)}, {0, m.py, m.W, m.H}}};
     }},
    // Unrolls: the roll mirrored ahead of the part shown in place.
    {&Effect014,
     [](const TEffectMetrics& m) {
         const int32_t r = RollEdgeNear(m.px, m.W);
         return std::vector<Copy>{Mirrored(m, {r, 0, 2 * r - m.px, m.H}, {m.px, 0, r, m.H}, true),
                                  Same({0, 0, m.px, m.H})};
     }},
    {&Effect015,
     [](const TEffectMetrics& m) {
         const int32_t e = m.W - m.px;
         const int32_t l = RollEdgeFar(m.px, m.W);
         return std::vector<Copy>{Mirrored(m, {2 * l - e, 0, l, m.H}, {l, 0, e, m.H}, true), Same({e, 0, m.W, m.H})};
     }},
    {&Effect031,
     [](const TEffectMetrics& m) {
         const int32_t r = RollEdgeNear(m.py, m.H);
         return std::vector<Copy>{Mirrored(m, {0, r, m.W, 2 * r - m.py}, {0, m.py, m.W, r}, false),
                                  Same({0, 0, m.W, m.py})};
     }},
    {&Effect032,
     [](const TEffectMetrics& m) {
         const int32_t e = m.H - m.py;
         const int32_t l = RollEdgeFar(m.py, m.H);
         return std::vector<Copy>{Mirrored(m, {0, 2 * l - e, m.W, l}, {0, l, m.W, e}, false), Same({0, e, m.W, m.H})};
     }},
    // Slides: the whole next picture moved in.
    {&Effect004,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{Whole(m, {m.px - m.W, 0, m.px, m.H})};
     }},
    {&Effect003,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{Whole(m, {m.W - m.px, 0, 2 * m.W - m.px, m.H})};
     }},
    {&Effect021,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{Whole(m, {0, m.py - m.H, m.W, m.py})};
     }},
    {&Effect020,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{Whole(m, {0, m.H - m.py, m.W, 2 * m.H - m.py})};
     }},
    // Shrinks: the part shown stretched beyond the frame.
    {&Effect047,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{{{0, 0, m.px, m.py}, {0, 0, 2 * m.W - m.px, 2 * m.H - m.py}}};
     }},
    {&Effect050,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{{{m.W - m.px, 0, m.W, m.py}, {m.px - m.W, 0, m.W, 2 * m.H - m.py}}};
     }},
    {&Effect048,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{{{0, m.H - m.py, m.px, m.H}, {0, m.py - m.H, 2 * m.W - m.px, m.H}}};
     }},
    {&Effect049,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{{{m.W - m.px, m.H - m.py, m.W, m.H}, {m.px - m.W, m.py - m.H, m.W, m.H}}};
     }},
    {&Effect051,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{{{(m.W - m.px) / 2, (m.H - m.py) / 2, (m.W + m.px) / 2, (m.H + m.py) / 2},
                                   {m.px - m.W, m.py - m.H, 2 * m.W - m.px, 2 * m.H - m.py}}};
     }},
    // Quarters.
    {&Effect056,
     [](const TEffectMetrics& m) {
         const int32_t w2 = m.W / 2 + 1;
         const int32_t h2 = m.H / 2 + 1;
         const int32_t a = m.px / 2;
         const int32_t b = m.py / 2;
         return std::vector<Copy>{{{0, 0, w2, h2}, {0, 0, a + 1, b + 1}},
                                  {{0, h2, w2, m.H}, {0, m.H - b, a + 1, m.H}},
                                  {{w2, h2, m.W, m.H}, {m.W - a, m.H - b, m.W, m.H}},
                                  {{w2, 0, m.W, h2}, {m.W - a, 0, m.W, b + 1}}};
     }},
    {&Effect057,
     [](const TEffectMetrics& m) {
         const int32_t w2 = m.W / 2;
         const int32_t h2 = m.H / 2;
         return std::vector<Copy>{{{0, 0, w2 + 1, h2 + 1}, {(m.px - m.W) / 2, 0, m.px / 2 + 1, h2 + 1}},
                                  {{w2 - 1, 0, m.W, h2 + 1}, {w2 - 1, (m.py - m.H) / 2, m.W, m.py / 2 + 1}},
                                  {{w2 + 1, h2 - 1, m.W, m.H}, {m.W - m.px / 2, h2 - 1, (m.W - m.px) / 2 + m.W, m.H}},
                                  {{0, h2 + 1, w2 + 1, m.H}, {0, m.H - m.py / 2, w2 + 1, (m.H - m.py) / 2 + m.H}}};
     }},
    // Pushes: the frame moved or squeezed aside, then the next picture's part in the space left.
    {&Effect129,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{{{m.px, 0, m.W, m.H}, {0, 0, m.W - m.px, m.H}, true},
                                  {{0, 0, m.px, m.H}, {m.W - m.px, 0, m.W, m.H}}};
     }},
    {&Effect128,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{{{0, 0, m.W - m.px, m.H}, {m.px, 0, m.W, m.H}, true},
                                  {{m.W - m.px, 0, m.W, m.H}, {0, 0, m.px, m.H}}};
     }},
    {&Effect133,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{{{0, m.py, m.W, m.H}, {0, 0, m.W, m.H - m.py}, true},
                                  {{0, 0, m.W, m.py}, {0, m.H - m.py, m.W, m.H}}};
     }},
    {&Effect132,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{{{0, 0, m.W, m.H - m.py}, {0, m.py, m.W, m.H}, true},
                                  {{0, m.H - m.py, m.W, m.H}, {0, 0, m.W, m.py}}};
     }},
    {&Effect131,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{{{0, 0, m.W, m.H}, {0, 0, m.W - m.px, m.H}, true},
                                  {{0, 0, m.px, m.H}, {m.W - m.px, 0, m.W, m.H}}};
     }},
    {&Effect130,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{{{0, 0, m.W, m.H}, {m.px, 0, m.W, m.H}, true},
                                  {{m.W - m.px, 0, m.W, m.H}, {0, 0, m.px, m.H}}};
     }},
    {&Effect135,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{{{0, 0, m.W, m.H}, {0, 0, m.W, m.H - m.py}, true},
                                  {{0, 0, m.W, m.py}, {0, m.H - m.py, m.W, m.H}}};
     }},
    {&Effect134,
     [](const TEffectMetrics& m) {
         return std::vector<Copy>{{{0, 0, m.W, m.H}, {0, m.py, m.W, m.H}, true},
                                  {{0, m.H - m.py, m.W, m.H}, {0, 0, m.W, m.py}}};
     }},
};

// Copy effects against a reference composed here from their rows, at 0, 5, 50 and 100 % on the three frame
// sizes. The frame starts as a copy of the next picture's stripes so that the pushes move something visible.
TEST(TransitionEffects, CopyEffectsMatchTheirRowsComposedByHand)
{
    const TSize sizes[] = {{160, 120}, {45, 45}, {44, 30}};
    for (const CopyCase& c : kCopyCases)
        for (const TSize& size : sizes)
            for (int32_t percent : {0, 5, 50, 100}) {
                Scene s(size.cx, size.cy);
                Scene reference(size.cx, size.cy);
                for (Scene* scene : {&s, &reference})
                    for (int32_t y = 0; y < size.cy; y += 3)
                        scene->Frame->GetCanvas()->CopyRect({0, y, size.cx, y + 1}, *scene->Next->GetCanvas(),
                                                            {0, y, size.cx, y + 1});
                s.Run(c.Proc, percent);
                TCanvas& canvas = *reference.Frame->GetCanvas();
                for (const Copy& copy : c.Copies(EffectMetrics(Rect(0, 0, size.cx, size.cy), 1, percent)))
                    canvas.CopyRect(copy.Dest, copy.Self ? canvas : *reference.Next->GetCanvas(), copy.Source);
                for (int32_t y = 0; y < size.cy; ++y)
                    for (int32_t x = 0; x < size.cx; ++x)
                        ASSERT_EQ(s.At(x, y), reference.At(x, y))
                            << x << "," << y << " " << size.cx << "x" << size.cy << " " << percent;
            }
}

// What a region row needs: the frame's metrics and the percentage.
struct RowInput
{
    TEffectMetrics m;
    int32_t p;
    int32_t U() const { return std::max(m.u, 1); } // u as a divisor on frames where it is 0
};

qm::TRegion Polygon(std::vector<TPoint> points)
{
    return CreatePolygonRgn(points.data(), static_cast<int32_t>(points.size()), WINDING);
}

qm::TRegion UnionOf(std::initializer_list<qm::TRegion> parts)
{
    qm::TRegion out;
    for (const qm::TRegion& part : parts)
        out.Combine(part, RGN_OR);
    return out;
}

// Points turned about (cx, cy) by Angle, clockwise on screen, rounded halves to even.
std::vector<TPoint> Turned(std::vector<TPoint> points, int32_t cx, int32_t cy, double angle)
{
    for (TPoint& pt : points) {
        const double dx = pt.X - cx;
        const double dy = pt.Y - cy;
        pt = {static_cast<int32_t>(std::nearbyint(dx * std::cos(angle) - dy * std::sin(angle))) + cx,
              static_cast<int32_t>(std::nearbyint(dx * std::sin(angle) + dy * std::cos(angle))) + cy};
    }
    return points;
}

// The sector of a sweep: the centre and p points of the circle a step of pi/50 apart from twelve o'clock.
qm::TRegion SweepRef(const RowInput& in, int32_t direction)
{
    if (in.p == 0)
        return {};
    const int32_t cx = in.m.W / 2;
    const int32_t cy = in.m.H / 2;
    const double r = std::ceil(std::sqrt(double(cx) * cx + double(cy) * cy));
    std::vector<TPoint> points{{cx, cy}};
    for (int32_t k = 0; k < in.p; ++k) {
        const double a = -std::numbers::pi / 2 + direction * k * std::numbers::pi / 50;
        points.push_back({cx + static_cast<int32_t>(std::nearbyint(r * std::cos(a))),
                          cy + static_cast<int32_t>(std::nearbyint(r * std::sin(a)))});
    }
    return Polygon(points);
}

// Strips of period q: (k·q, k·q + p·q div 100) along the axis from its start, or back from its end.
qm::TRegion StripsRef(const RowInput& in, int32_t q, bool columns, bool fromEnd)
{
    const int32_t size = columns ? in.m.W : in.m.H;
    const int32_t open = in.p * q / 100;
    qm::TRegion out;
    for (int32_t k = 0;; ++k) {
        const int32_t a = fromEnd ? size - open - k * q : k * q;
        const int32_t b = a + open;
        if (fromEnd ? b < 0 : a >= size)
            break;
        out.Combine(columns ? CreateRectRgn(a, 0, b, in.m.H) : CreateRectRgn(0, a, in.m.W, b), RGN_OR);
    }
    return out;
}

// Bands (or columns) of half size p·q div 200 around the middle of each period q = H div u (W div u).
qm::TRegion BandsRef(const RowInput& in, bool columns)
{
    const int32_t size = columns ? in.m.W : in.m.H;
    const int32_t q = size / in.U();
    const int32_t h = in.p * q / 200;
    qm::TRegion out;
    for (int32_t k = 0; q / 2 + k * q - h < size; ++k) {
        const int32_t a = q / 2 + k * q - h;
        const int32_t b = q / 2 + k * q + h;
        out.Combine(columns ? CreateRectRgn(a, 0, b, in.m.H) : CreateRectRgn(0, a, in.m.W, b), RGN_OR);
    }
    return out;
}

// Bars 5 pixels thick on a 10-pixel pitch along one axis: rows (reach along x) or, transposed, columns.
void AddBarsRef(qm::TRegion& out, int32_t reach, int32_t length, int32_t across, int32_t tail, int32_t kind,
                bool columns)
{
    const auto add = [&](int32_t a0, int32_t c0, int32_t a1, int32_t c1) {
        out.Combine(columns ? CreateRectRgn(c0, a0, c1, a1) : CreateRectRgn(a0, c0, a1, c1), RGN_OR);
    };
    const bool second = reach > length;
    if (!second && reach + tail > length)
        reach = length;
    for (int32_t c = second ? 5 : 0; c < across + 5; c += 10) {
        if (!second) {
            if (kind == 1 || kind == 5)
                add(length - reach, c, length, c + 5);
            if (kind == 2 || kind == 4)
                add(0, c, reach, c + 5);
            if (kind == 3) {
                add(0, c + 5, reach, c + 10);
                add(length - reach, c, length, c + 5);
            }
            continue;
        }
        if (kind == 0)
            continue;
        add(0, c - 5, length, c);
        if (kind == 1 || kind == 4)
            add(2 * length - reach, c, length, c + 5);
        if (kind == 2 || kind == 5)
            add(0, c, reach - length, c + 5);
    }
}

qm::TRegion BarsRef(const RowInput& in, int32_t ax, int32_t ay, int32_t tail, int32_t hk, int32_t vk)
{
    qm::TRegion out;
    if (hk != 0)
        AddBarsRef(out, ax, in.m.W, in.m.H, tail, hk, false);
    if (vk != 0)
        AddBarsRef(out, ay, in.m.H, in.m.W, tail, vk, true);
    return out;
}

// Reach 2px, 2py and tail u, the usual arguments of the bars from one side and of the crisscrosses.
qm::TRegion Bars2(const RowInput& in, int32_t hk, int32_t vk)
{
    return BarsRef(in, 2 * in.m.px, 2 * in.m.py, in.m.u, hk, vk);
}

// Adds a piece spanning [a0, a1) along the reach axis and [c0, c1) across it: rows, or transposed columns.
struct AxisPiece
{
    qm::TRegion& Out;
    bool Columns;
    void operator()(int32_t a0, int32_t c0, int32_t a1, int32_t c1) const
    {
        Out.Combine(Columns ? CreateRectRgn(c0, a0, c1, a1) : CreateRectRgn(a0, c0, a1, c1), RGN_OR);
    }
};

// Ragged strips along one axis, the edge jittered by fresh random draws taken in the order they are written.
void AddShredsRef(const AxisPiece& add, int32_t reach, int32_t length, int32_t across, int32_t kind)
{
    const int32_t j = reach < length ? length / 7 : 0;
    const auto jitter = [&] { // r − r, the two draws in order
        const int32_t r1 = qm::Random(j);
        return r1 - qm::Random(j);
    };
    for (int32_t off = 0; off < across; off += 5) {
        const int32_t end = off + 5 + across % 5;
        if (kind == 1) {
            add(length - reach + jitter(), off, length, end);
        } else if (kind == 2) {
            add(0, off, reach + jitter(), end);
        } else if (kind == 3) {
            add((length - reach + jitter()) / 2, off, length / 2, end);
            add(length / 2, off, (length + reach + jitter()) / 2, end);
        } else {
            const int32_t h = reach + jitter();
            add(length - h / 2, off, length, end);
            const int32_t e = reach + jitter();
            add(0, off, e / 2, end);
        }
    }
}

qm::TRegion ShredsRef(const RowInput& in, int32_t hk, int32_t vk)
{
    qm::TRegion out;
    if (hk != 0)
        AddShredsRef({out, false}, in.m.px, in.m.W, in.m.H, hk);
    if (vk != 0)
        AddShredsRef({out, true}, in.m.py, in.m.H, in.m.W, vk);
    return out;
}

// A solid wipe along one axis with cells beyond its edge, near cells likelier than far ones.
void AddSpecklesRef(const AxisPiece& add, int32_t reach, int32_t length, int32_t across, int32_t kind)
{
    const int32_t zone = reach < length ? length / 10 : 0;
    const int32_t f = std::max(zone / 20, 2);
    const int32_t n = zone / f;
    for (int32_t row = 0; row < across; row += f / 2) {
        if (kind == 1)
            add(length - reach, row, length, row + f);
        else
            add(0, row, reach, row + f);
        for (int32_t i = n; i >= 1; --i) {
            if (qm::Random(i) > (i <= (3 * zone / f) / 4 ? 1 : 0))
                continue;
            if (kind == 1)
                add(length - reach - f * i, row, length - reach - f * i + f, row + f);
            else
                add(reach + f * i - f, row, reach + f * i, row + f);
        }
    }
}

qm::TRegion SpecklesRef(const RowInput& in, int32_t hk, int32_t vk)
{
    qm::TRegion out;
    if (hk != 0)
        AddSpecklesRef({out, false}, in.m.px, in.m.W, in.m.H, hk);
    if (vk != 0)
        AddSpecklesRef({out, true}, in.m.py, in.m.H, in.m.W, vk);
    return out;
}

using RegionRow = qm::TRegion (*)(const RowInput&);

struct RegionCase
{
    TEffectProc Proc;
    RegionRow Region;
};

#define QM_ROW(body)                                     \
    [](const RowInput& in) -> qm::TRegion {              \
        [[maybe_unused]] const TEffectMetrics& m = in.m; \
        return body;                                     \
    }

// Every clipping effect's row.
const RegionCase kRegionCases[] = {
    // Curved and circular wipes.
    {&Effect058, QM_ROW(CreateRoundRectRgn(-2 * m.W, -5, 2 * m.px, m.H + 5, 2 * m.W, 2 * m.W))},
    {&Effect059, QM_ROW(CreateRoundRectRgn(m.W - 2 * m.px, -5, 3 * m.W, m.H + 5, 2 * m.W, 2 * m.W))},
    {&Effect069, QM_ROW(CreateRoundRectRgn(-5, -2 * m.H, m.W + 5, 2 * m.py, 2 * m.H, 2 * m.H))},
    {&Effect070, QM_ROW(CreateRoundRectRgn(-5, m.H - 2 * m.py, m.W + 5, 3 * m.H, 2 * m.H, 2 * m.H))},
    {&Effect080, QM_ROW(CreateRoundRectRgn(-2 * m.W, -2 * m.H, 2 * m.px, 2 * m.py, 2 * m.W, 2 * m.H))},
    {&Effect081, QM_ROW(CreateRoundRectRgn(m.W - 2 * m.px, -2 * m.H, 3 * m.W, 2 * m.py, 2 * m.W, 2 * m.H))},
    {&Effect082, QM_ROW(CreateRoundRectRgn(-2 * m.W, m.H - 2 * m.py, 2 * m.px, 3 * m.H, 2 * m.W, 2 * m.H))},
    {&Effect083, QM_ROW(CreateRoundRectRgn(m.W - 2 * m.px, m.H - 2 * m.py, 3 * m.W, 3 * m.H, 2 * m.H, 2 * m.H))},
    {&Effect084, QM_ROW(CreateRoundRectRgn(m.W / 2 - m.px, m.H / 2 - m.py, m.W / 2 + m.px, m.H / 2 + m.py,
                                           9 * m.px / 5, 9 * m.py / 5))},
    {&Effect085, [](const RowInput& in) {
         const TEffectMetrics& m = in.m;
         qm::TRegion r;
         CombineRgn(r, CreateRectRgn(0, 0, m.W, m.H),
                    CreateRoundRectRgn(m.px - m.W / 2, m.py - m.H / 2, 3 * m.W / 2 - m.px, 3 * m.H / 2 - m.py,
                                       9 * (m.W - m.px) / 5, 9 * (m.H - m.py) / 5),
                    RGN_XOR);
         return r;
     }},
    // Triangles.
    {&Effect110, QM_ROW(Polygon({{0, 0}, {2 * m.px, 0}, {0, 2 * m.py}}))},
    {&Effect111, QM_ROW(Polygon({{m.W, 0}, {m.W - 2 * m.px, 0}, {m.W, 2 * m.py}}))},
    {&Effect112, QM_ROW(Polygon({{0, m.H}, {2 * m.px, m.H}, {0, m.H - 2 * m.py}}))},
    {&Effect113, QM_ROW(Polygon({{m.W, m.H}, {m.W - 2 * m.px, m.H}, {m.W, m.H - 2 * m.py}}))},
    {&Effect115, QM_ROW(UnionOf({Polygon({{m.W, 0}, {0, 0}, {m.W, m.py}}),
                                 Polygon({{m.W, m.H}, {0, m.H}, {0, m.H - m.py}})}))},
    {&Effect114, QM_ROW(UnionOf({Polygon({{0, m.H}, {0, 0}, {m.px, m.H}}),
                                 Polygon({{m.W, m.H}, {m.W, 0}, {m.W - m.px, 0}})}))},
    {&Effect116, QM_ROW(UnionOf({Polygon({{m.W / 2, m.H / 2}, {0, m.H}, {0, m.H - m.py}}),
                                 Polygon({{0, 0}, {m.px, 0}, {m.W / 2, m.H / 2}}),
                                 Polygon({{m.W - m.px, m.H}, {m.W / 2, m.H / 2}, {m.W, m.H}}),
                                 Polygon({{m.W / 2, m.H / 2}, {m.W, 0}, {m.W, m.py}})}))},
    // Sweeps and rotating shapes.
    {&Effect143, QM_ROW(SweepRef(in, 1))},
    {&Effect144, QM_ROW(SweepRef(in, -1))},
    {&Effect149, QM_ROW(Polygon(Turned({{m.W / 2 - m.px / 2, m.H / 2 - m.py / 2}, {m.W / 2 + m.px / 2, m.H / 2 - m.py / 2},
                                        {m.W / 2 + m.px / 2, m.H / 2 + m.py / 2}, {m.W / 2 - m.px / 2, m.H / 2 + m.py / 2}},
                                       m.W / 2, m.H / 2, in.p * std::numbers::pi / 50)))},
    {&Effect150, [](const RowInput& in) {
         const TEffectMetrics& m = in.m;
         const int32_t cx = m.W / 2;
         const int32_t cy = m.H / 2;
         return Polygon(Turned({{cx - 2 * m.px, cy}, {cx - m.px / 2, cy - m.py / 2}, {cx, cy - 2 * m.py},
                                {cx + m.px / 2, cy - m.py / 2}, {cx + 2 * m.px, cy}, {cx + m.px / 2, cy + m.py / 2},
                                {cx, cy + 2 * m.py}, {cx - m.px / 2, cy + m.py / 2}},
                               cx, cy, in.p * std::numbers::pi / 50));
     }},
    // Grids.
    {&Effect142, [](const RowInput& in) {
         const TEffectMetrics& m = in.m;
         const int32_t a = m.px / in.U();
         const int32_t b = m.py / in.U();
         const int32_t n = std::max(m.u > 1 ? m.u / 2 : m.u, 1);
         qm::TRegion r;
         for (int32_t row = n; row >= 0; --row)
             for (int32_t k = n; k >= 0; --k)
                 r.Combine(CreateRectRgn(k * (m.W / n) - a, row * (m.H / n) - b, k * (m.W / n) + a,
                                         row * (m.H / n) + b),
                           RGN_OR);
         return r;
     }},
    {&Effect117, [](const RowInput& in) {
         const TEffectMetrics& m = in.m;
         const int32_t n = std::max(m.u > 1 ? m.u / 2 : m.u, 1);
         const int32_t a = m.px / n;
         const int32_t b = m.py / n;
         qm::TRegion r;
         for (int32_t row = n; row >= 0; --row)
             for (int32_t k = n; k >= 0; --k) {
                 const int32_t x = k * (m.W / n);
                 const int32_t y = row * (m.H / n);
                 r.Combine(Polygon({{x - a, y - b}, {x + a, y - b}, {x - a, y + b}}), RGN_OR);
             }
         return r;
     }},
    // Blinds and rectangles.
    {&Effect137, QM_ROW(StripsRef(in, m.H / in.U(), false, false))},
    {&Effect136, QM_ROW(StripsRef(in, m.W / in.U(), true, false))},
    {&Effect138, QM_ROW(StripsRef(in, std::max(m.px, 1), true, false))},
    {&Effect139, QM_ROW(StripsRef(in, std::max(m.px, 1), true, true))},
    {&Effect140, QM_ROW(StripsRef(in, std::max(m.py, 1), false, false))},
    {&Effect141, QM_ROW(StripsRef(in, std::max(m.py, 1), false, true))},
    {&Effect145, QM_ROW(UnionOf({BandsRef(in, false), StripsRef(in, std::max(m.px, 1), true, false)}))},
    {&Effect146, QM_ROW(UnionOf({BandsRef(in, false), StripsRef(in, std::max(m.px, 1), true, true)}))},
    {&Effect147, QM_ROW(UnionOf({BandsRef(in, true), StripsRef(in, std::max(m.py, 1), false, false)}))},
    {&Effect148, QM_ROW(UnionOf({BandsRef(in, true), StripsRef(in, std::max(m.py, 1), false, true)}))},
    // Bars.
    {&Effect061, QM_ROW(Bars2(in, 2, 0))},
    {&Effect060, QM_ROW(Bars2(in, 1, 0))},
    {&Effect072, QM_ROW(Bars2(in, 0, 2))},
    {&Effect071, QM_ROW(Bars2(in, 0, 1))},
    {&Effect062, QM_ROW(Bars2(in, 4, 0))},
    {&Effect063, QM_ROW(Bars2(in, 5, 0))},
    {&Effect073, QM_ROW(Bars2(in, 0, 4))},
    {&Effect074, QM_ROW(Bars2(in, 0, 5))},
    {&Effect064, QM_ROW(BarsRef(in, m.px, m.py, 0, 3, 0))},
    {&Effect075, QM_ROW(BarsRef(in, m.px, m.py, 0, 0, 3))},
    // Crisscrosses.
    {&Effect089, QM_ROW(Bars2(in, 2, 2))},
    {&Effect087, QM_ROW(Bars2(in, 1, 2))},
    {&Effect088, QM_ROW(Bars2(in, 2, 1))},
    {&Effect086, QM_ROW(Bars2(in, 1, 1))},
    {&Effect090, QM_ROW(Bars2(in, 4, 4))},
    {&Effect092, QM_ROW(Bars2(in, 5, 4))},
    {&Effect091, QM_ROW(Bars2(in, 4, 5))},
    {&Effect093, QM_ROW(Bars2(in, 5, 5))},
    {&Effect097, QM_ROW(BarsRef(in, m.px, m.py, m.u, 3, 2))},
    {&Effect096, QM_ROW(BarsRef(in, m.px, m.py, m.u, 3, 1))},
    {&Effect095, QM_ROW(BarsRef(in, m.px, m.py, m.u, 2, 3))},
    {&Effect098, QM_ROW(BarsRef(in, m.px, m.py, 0, 3, 3))},
    {&Effect094, QM_ROW(BarsRef(in, m.px, m.py, m.u, 1, 3))},
    {&Effect099, [](const RowInput& in) {
         qm::TRegion r;
         CombineRgn(r, Bars2(in, 1, 1), Bars2(in, 2, 2), RGN_AND);
         return r;
     }},
    // Shreds and speckles: the same random draws as the procedure under the same seed.
    {&Effect066, QM_ROW(ShredsRef(in, 2, 0))},
    {&Effect065, QM_ROW(ShredsRef(in, 1, 0))},
    {&Effect077, QM_ROW(ShredsRef(in, 0, 2))},
    {&Effect076, QM_ROW(ShredsRef(in, 0, 1))},
    {&Effect103, QM_ROW(ShredsRef(in, 2, 2))},
    {&Effect101, QM_ROW(ShredsRef(in, 1, 2))},
    {&Effect102, QM_ROW(ShredsRef(in, 2, 1))},
    {&Effect100, QM_ROW(ShredsRef(in, 1, 1))},
    {&Effect105, QM_ROW(ShredsRef(in, 2, 3))},
    {&Effect104, QM_ROW(ShredsRef(in, 1, 3))},
    {&Effect107, QM_ROW(ShredsRef(in, 3, 2))},
    {&Effect106, QM_ROW(ShredsRef(in, 3, 1))},
    {&Effect109, QM_ROW(ShredsRef(in, 4, 4))},
    {&Effect108, QM_ROW(ShredsRef(in, 3, 3))},
    {&Effect079, QM_ROW(ShredsRef(in, 0, 4))},
    {&Effect068, QM_ROW(ShredsRef(in, 4, 0))},
    {&Effect078, QM_ROW(ShredsRef(in, 0, 3))},
    {&Effect067, QM_ROW(ShredsRef(in, 3, 0))},
    {&Effect124, QM_ROW(SpecklesRef(in, 2, 0))},
    {&Effect123, QM_ROW(SpecklesRef(in, 1, 0))},
    {&Effect126, QM_ROW(SpecklesRef(in, 0, 2))},
    {&Effect125, QM_ROW(SpecklesRef(in, 0, 1))},
};

#undef QM_ROW

// Clipping effects against the region built here from their rows and filled through the platform, at 0, 5, 50
// and 100 % on the three frame sizes.
TEST(TransitionEffects, RegionEffectsMatchTheirRowsOnEverySize)
{
    const TSize sizes[] = {{160, 120}, {45, 45}, {44, 30}};
    for (const RegionCase& c : kRegionCases)
        for (const TSize& size : sizes)
            for (int32_t percent : {0, 5, 50, 100}) {
                Scene s(size.cx, size.cy);
                qm::RandomSeed(11); // the shreds and speckles draw the same edges for the procedure and here
                s.Run(c.Proc, percent);
                qm::RandomSeed(11);
                const qm::TRegion want = c.Region({EffectMetrics(Rect(0, 0, size.cx, size.cy), 1, percent), percent});
                EXPECT_EQ(s.Matches(want), "")
                    << size.cx << "x" << size.cy << " " << percent << " entry " << std::distance(kRegionCases, &c);
            }
}

TEST(TransitionEffects, UnrollShowsTheRollMirrored)
{
    // 160 x 120 at 50 %: px = 80, roll edge r = 96; N[96, 0, 112, 120] mirrored into columns 80 .. 97.
    Scene s(160, 120);
    s.Run(&Effect014, 50);
    EXPECT_EQ(s.At(79, 4), NextColour(79, 4));
    EXPECT_EQ(s.At(80, 4), NextColour(111, 4));
    EXPECT_EQ(s.At(97, 4), NextColour(96, 4));
    EXPECT_EQ(s.At(98, 4), kTransitionsOld);
}

TEST(TransitionEffects, BarsFillAlternateRowsThenTheRowsBetween)
{
    Scene half(160, 120);
    half.Run(ProcOf(cvttBarsInFromRight), 50);
    qm::TRegion rows;
    for (int32_t y = 0; y < 120; y += 10)
        rows.AddRect(0, y, 160, y + 5);
    EXPECT_EQ(half.Matches(rows), "");

    Scene late(160, 120);
    late.Run(ProcOf(cvttBarsInFromRight), 75);
    for (int32_t y = 5; y < 120; y += 10)
        rows.AddRect(80, y, 160, y + 5); // reach 240: the rows between are filled from 2W − 240 = 80
    EXPECT_EQ(late.Matches(rows), "");
}

TEST(TransitionEffects, CrisscrossFromBottomLeftTopRightShowsOnlyWhereBothPairsOverlap)
{
    Scene s(160, 120);
    s.Run(ProcOf(cvttCrisscrossWipeFromBottomLeftTopRight), 25);
    // px = 40, py = 30: reaches 80 and 60. From the right the bars cover x ≥ 80, from the left x < 80: rows
    // alone never overlap; what shows is where a row bar of one pair meets a column bar of the other.
    qm::TRegion a = qm::BarsRegion(80, 60, 160, 120, 2, 1, 1);
    qm::TRegion b = qm::BarsRegion(80, 60, 160, 120, 2, 2, 2);
    qm::TRegion both;
    CombineRgn(both, a, b, RGN_AND);
    EXPECT_FALSE(both.IsEmpty());
    EXPECT_EQ(s.Matches(both), "");
    EXPECT_LT(both.PixelCount(), a.PixelCount());
}

TEST(TransitionEffects, SweepsOpenAQuarterTowardThreeOrNineOClock)
{
    Scene cw(160, 120);
    cw.Run(ProcOf(cvttSweepClockwise), 25);
    EXPECT_EQ(cw.At(120, 30), NextColour(120, 30)); // upper right quarter
    EXPECT_EQ(cw.At(40, 30), kTransitionsOld);
    EXPECT_EQ(cw.At(120, 90), kTransitionsOld);
    Scene ccw(160, 120);
    ccw.Run(ProcOf(cvttSweepCounterClockwise), 25);
    EXPECT_EQ(ccw.At(40, 30), NextColour(40, 30)); // upper left quarter
    EXPECT_EQ(ccw.At(120, 30), kTransitionsOld);
    Scene none(160, 120);
    none.Run(ProcOf(cvttSweepClockwise), 0);
    EXPECT_EQ(none.Matches(qm::TRegion{}), "");
}

TEST(TransitionEffects, RegionEffectsDrawTheirRowsRegion)
{
    struct Case
    {
        TEffectProc Proc;
        int32_t W, H, Percent;
        std::function<qm::TRegion(const TEffectMetrics&)> Region;
    };
    const Case cases[] = {
        // The bottom-right curved wipe takes a 2H x 2H corner, the others 2W x 2H.
        {&Effect083, 160, 120, 50,
         [](const TEffectMetrics& m) {
             return CreateRoundRectRgn(m.W - 2 * m.px, m.H - 2 * m.py, 3 * m.W, 3 * m.H, 2 * m.H, 2 * m.H);
         }},
        {&Effect080, 160, 120, 50,
         [](const TEffectMetrics& m) {
             return CreateRoundRectRgn(-2 * m.W, -2 * m.H, 2 * m.px, 2 * m.py, 2 * m.W, 2 * m.H);
         }},
        {&Effect110, 45, 45, 50,
         [](const TEffectMetrics& m) {
             return qm::TriangleRegion({0, 0}, {2 * m.px, 0}, {0, 2 * m.py});
         }},
        // Horizontal blinds on 160 x 120: period 120 div 2 = 60, 30 % of it open.
        {&Effect137, 160, 120, 30,
         [](const TEffectMetrics& m) {
             qm::TRegion r = CreateRectRgn(0, 0, m.W, 18);
             r.Combine(CreateRectRgn(0, 60, m.W, 78), RGN_OR);
             return r;
         }},
        // On 44 x 30 u = 0: the blinds take a period of the whole height.
        {&Effect137, 44, 30, 50, [](const TEffectMetrics& m) { return CreateRectRgn(0, 0, m.W, 15); }},
        {&Effect085, 160, 120, 50,
         [](const TEffectMetrics& m) {
             qm::TRegion r;
             CombineRgn(r, CreateRectRgn(0, 0, m.W, m.H),
                        CreateRoundRectRgn(m.px - m.W / 2, m.py - m.H / 2, 3 * m.W / 2 - m.px, 3 * m.H / 2 - m.py,
                                           9 * (m.W - m.px) / 5, 9 * (m.H - m.py) / 5),
                        RGN_XOR);
             return r;
         }},
    };
    for (const Case& c : cases) {
        Scene s(c.W, c.H);
        s.Run(c.Proc, c.Percent);
        const qm::TRegion want = c.Region(EffectMetrics(Rect(0, 0, c.W, c.H), 1, c.Percent));
        EXPECT_FALSE(want.IsEmpty());
        EXPECT_EQ(s.Matches(want), "") << c.W << "x" << c.H << " " << c.Percent;
    }
}

TEST(TransitionEffects, ShredsAndSpecklesRepeatUnderTheSameSeed)
{
    const TEffectProc procs[] = {ProcOf(cvttShreddedFromLeft), ProcOf(cvttShreddedToCenter),
                                 ProcOf(cvttSpeckledWipeFromRight)};
    for (TEffectProc proc : procs) {
        qm::RandomSeed(7);
        Scene a(160, 120);
        a.Run(proc, 50);
        qm::RandomSeed(7);
        qm::TRegion expected;
        if (proc == ProcOf(cvttShreddedFromLeft))
            expected = qm::ShredsRegion(80, 60, 160, 120, 2, 0);
        else if (proc == ProcOf(cvttShreddedToCenter))
            expected = qm::ShredsRegion(80, 60, 160, 120, 4, 4);
        else
            expected = qm::SpecklesRegion(80, 60, 160, 120, 1, 0);
        EXPECT_EQ(a.Matches(expected), "");
    }
    // The ragged edge stays within the jitter of W div 7 around the reach.
    qm::RandomSeed(1);
    const qm::TRegion shreds = qm::ShredsRegion(80, 0, 160, 120, 2, 0);
    for (int32_t y = 0; y < 120; ++y) {
        ASSERT_EQ(shreds.Row(y).size(), 1u);
        EXPECT_LE(std::abs(shreds.Row(y)[0].Right - 80), 21);
    }
}

TEST(TransitionRegions, SpecklesGrowASolidPartWithCellsBeyondIt)
{
    qm::RandomSeed(3);
    const qm::TRegion r = qm::SpecklesRegion(80, 0, 160, 120, 2, 0);
    // zone 16, cells of 2: the solid part reaches 80 and no cell lies beyond 80 + 16.
    EXPECT_TRUE(r.Contains(79, 50));
    EXPECT_EQ(r.Bounds().Right <= 96, true);
    EXPECT_TRUE(r.Contains(80, 0) || r.Contains(80, 1) || r.Contains(80, 2)); // the nearest cell is always there
}

} // namespace
