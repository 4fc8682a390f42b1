// The selection display of the picture view: the outline drawn on the window only with a parent window, the
// adaptive timer interval, the grips, the dashes of a rectangle being dragged, the marching outline against the
// mask's own drawing, the inverted and shaded selection in the back buffer, and the interaction hint.
#include "view/picture/corvane_view.h"

#include "platform/base/tick_count.h"
#include "tests/view/picture/mouse_events.h"
#include "view/test_clock.h"
#include "view/view_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qm::test::PatternPixel;
using qm::test::RepaintNow;
using qm::test::TMouse;
using qm::test::TViewOnForm;

constexpr TColor kBlack = 0x000000;
constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kGripBrush = 0xBAFFFF;
constexpr TColor kGrey = 0x808080;

// A pixel of the window's surface as a colour (0x00BBGGRR).
TColor SurfacePixel(TCorvaneView& View, int32_t X, int32_t Y)
{
    const uint8_t* p = View.GetSurface()->ScanLine(Y) + 4 * X;
    return static_cast<TColor>(p[0]) << 16 | static_cast<TColor>(p[1]) << 8 | p[2];
}

std::vector<uint8_t> SurfaceBytes(TCorvaneView& View)
{
    TBitmap& s = *View.GetSurface();
    std::vector<uint8_t> bytes;
    for (int32_t y = 0; y < s.GetHeight(); ++y)
        bytes.insert(bytes.end(), s.ScanLine(y), s.ScanLine(y) + 4 * s.GetWidth());
    return bytes;
}

// Runs outline passes until zooming's countdowns are over, so that the next pass draws the outline.
void SettleCountdowns(TCorvaneView& View)
{
    for (int i = 0; i < 20 && (View.GetOutlinePause() > 0 || View.GetFilterDelay() > 0); ++i)
        View.AniPolyFunc(nullptr, false);
}

void FillPicture(TCorvaneView& View, int32_t Width, int32_t Height, TColor Colour)
{
    TCVBitmap& b = *View.GetCVBitmap();
    b.Allocate(Width, Height, cv24RGB);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x) {
            uint8_t* p = b.GetScanLine(y) + 3 * x;
            p[0] = static_cast<uint8_t>(Colour >> 16);
            p[1] = static_cast<uint8_t>(Colour >> 8);
            p[2] = static_cast<uint8_t>(Colour);
        }
    View.Update();
}

TEST(ViewOutline, AViewWithoutParentWindowDrawsNoOutlineAndNoGrips)
{
    const auto view = MakeComponent<TCorvaneView>(nullptr);
    view->SetBounds(0, 0, 104, 104);
    FillPicture(*view, 100, 100, kGrey);
    view->SetSelectionBase(cvsbBitmap);
    view->Select(10, 10, 60, 50, cvspReplace);
    int drawn = 0;
    view->OnDrawPolygon = [&](TObject*, int32_t, int32_t, TCanvas*, int32_t, int32_t) { ++drawn; };
    const std::vector<uint8_t> before = SurfaceBytes(*view);
    view->AniPolyFunc(nullptr, false);
    EXPECT_EQ(SurfaceBytes(*view), before);
    EXPECT_EQ(view->GetOutlineTimer(), nullptr);
    EXPECT_EQ(drawn, 0);

    // On a form the same pass draws the outline and the grips, and keeps the timer running.
    TViewOnForm<> placed(100, 100);
    FillPicture(*placed, 100, 100, kGrey);
    placed->SetSelectionBase(cvsbBitmap);
    placed->Select(10, 10, 60, 50, cvspReplace);
    RepaintNow(*placed);
    SettleCountdowns(*placed);
    placed->AniPolyFunc(nullptr, false);
    const TColor corner = SurfacePixel(*placed, 10, 10);
    EXPECT_TRUE(corner == kBlack || corner == kWhite);
    EXPECT_EQ(SurfacePixel(*placed, 8, 8), kGripBrush);
    ASSERT_NE(placed->GetOutlineTimer(), nullptr);
    EXPECT_TRUE(placed->GetOutlineTimer()->GetEnabled());
}

TEST(ViewOutline, TheIntervalGivesTheOutlineAFifthOfTheTimeAndNeverLessThan210ms)
{
    qm::test::TestClock clock;
    TViewOnForm<> v(100, 100);
    v.Picture(100, 100);
    v->SetSelectionBase(cvsbBitmap);
    v->Select(10, 10, 60, 50, cvspReplace);
    RepaintNow(*v);
    SettleCountdowns(*v);
    // Each reading of the clock is Step ms after the one before: one outline takes Step ms to draw.
    uint32_t now = 0xFFFFFFF0;
    uint32_t step = 0;
    qm::SetTickCountSource([&] { return now += step; });
    struct Case
    {
        int32_t DelayTimer;
        uint32_t Drawing;
        uint32_t Interval;
    };
    for (const Case c : {Case{-20, 60, 300}, Case{-20, 10, 210}, Case{-10, 60, 600}, Case{-20, 42, 210}}) {
        v->SetDelayTimer(c.DelayTimer);
        step = c.Drawing;
        v->AniPolyFunc(nullptr, false);
        EXPECT_EQ(v->GetOutlineTimer()->GetInterval(), c.Interval) << c.DelayTimer << " " << c.Drawing;
    }
    // A fixed interval stays whatever the drawing takes.
    v->SetDelayTimer(500);
    step = 400;
    v->AniPolyFunc(nullptr, false);
    EXPECT_EQ(v->GetOutlineTimer()->GetInterval(), 500u);
}

TEST(ViewOutline, ARectangularSelectionShowsEightOrFourGripsAsCirclesOrBoxes)
{
    TViewOnForm<> v(200, 200);
    FillPicture(*v, 200, 200, kGrey);
    v->Select(40, 40, 120, 100, cvspReplace);
    RepaintNow(*v);
    SettleCountdowns(*v);
    // Just inside each grip, outside the selection: the corners, then the middles of the sides.
    const std::vector<TPoint> corners{{38, 38}, {122, 38}, {122, 102}, {38, 102}};
    const std::vector<TPoint> sides{{78, 38}, {38, 68}, {122, 68}, {78, 102}};
    struct Case
    {
        bool SideGrips;
        TCVGripShape Shape;
    };
    for (const Case c : {Case{true, cvgsCircle}, Case{false, cvgsCircle}, Case{true, cvgsBox}}) {
        v->SetSelectionGripStyle(kBlack, kGripBrush, bsSolid, 5, c.SideGrips, c.Shape);
        RepaintNow(*v);
        for (const TPoint p : corners)
            EXPECT_EQ(SurfacePixel(*v, p.X, p.Y), kGripBrush) << p.X << "," << p.Y;
        for (const TPoint p : sides)
            EXPECT_EQ(SurfacePixel(*v, p.X, p.Y), c.SideGrips ? kGripBrush : kGrey) << p.X << "," << p.Y;
        // Near a grip's corner a box is filled and a circle is not.
        if (c.Shape == cvgsBox)
            EXPECT_EQ(SurfacePixel(*v, 36, 36), kGripBrush);
        else
            EXPECT_NE(SurfacePixel(*v, 36, 36), kGripBrush);
    }
    // A selection that is not sizeable has no grips.
    TCVSelectionOptions options = v->GetSelectionOptions();
    options.Exclude(cvsoSizeable);
    v->SetSelectionOptions(options);
    RepaintNow(*v);
    EXPECT_EQ(SurfacePixel(*v, 38, 38), kGrey);
}

TEST(ViewOutline, ARectangleBeingDraggedStartsItsDashesAfreshOnEachSide)
{
    TViewOnForm<> v(200, 200);
    FillPicture(*v, 200, 200, kGrey);
    v->SetMouseInteract(TCVMouseInteract{miSelect});
    RepaintNow(*v);
    std::vector<std::string> events;
    v->OnDrawPolygon = [&](TObject*, int32_t polygon, int32_t point, TCanvas*, int32_t x, int32_t y) {
        events.push_back(std::to_string(polygon) + ":" + std::to_string(point) + "@" + std::to_string(x) + "," +
                         std::to_string(y));
    };
    TMouse mouse(*v);
    mouse.Press(20, 20);
    mouse.Move(70, 50);
    events.clear();
    v->AniPolyFunc(nullptr, false);
    // The far corner is (69, 49): top from (20, 20), right from (69, 20), bottom from (69, 49), left from (20, 20).
    const auto dash = [](int32_t i) { return i % 8 < 4 ? kBlack : kWhite; };
    for (int32_t i = 0; i < 28; ++i) {
        EXPECT_EQ(SurfacePixel(*v, 20 + i, 20), dash(i)) << "top " << i;
        EXPECT_EQ(SurfacePixel(*v, 69, 20 + i), dash(i)) << "right " << i;
        EXPECT_EQ(SurfacePixel(*v, 69 - i, 49), dash(i)) << "bottom " << i;
    }
    EXPECT_EQ(events, (std::vector<std::string>{"0:1@69,20", "0:2@69,49", "0:3@20,49", "0:0@20,20"}));

    // Released, the selection's mask outline marches: each tick of the timer moves it on.
    mouse.Release(70, 50);
    RepaintNow(*v);
    SettleCountdowns(*v);
    v->AniPolyFunc(v->GetOutlineTimer(), true);
    const std::vector<uint8_t> first = SurfaceBytes(*v);
    const int32_t phase = v->GetOutlinePhase();
    v->AniPolyFunc(v->GetOutlineTimer(), true);
    EXPECT_EQ(v->GetOutlinePhase(), phase + 1);
    EXPECT_NE(SurfaceBytes(*v), first);
}

TEST(ViewOutline, TheWindowShowsExactlyTheMasksOutlineAtZooms100And200)
{
    for (const double zoom : {100.0, 200.0}) {
        TViewOnForm<> v(200, 200);
        v.Picture(90, 90);
        v->SetZoom(zoom);
        v->SetSelectionBase(cvsbBitmap);
        v->SelectEllipse(45, 40, 60, 50, cvspReplace);
        v->Select(5, 70, 30, 85, cvspAdd);
        SettleCountdowns(*v);
        RepaintNow(*v);
        // The back buffer with the mask's own drawing of the outline on it.
        const TCVLayer& l = *v->GetCurrentLayer();
        TBitmap expected;
        expected.SetPixelFormat(pf24bit);
        expected.SetSize(v->GetClientWidth(), v->GetClientHeight());
        TBitmap& back = *v->GetBackBuffer();
        for (int32_t y = 0; y < expected.GetHeight(); ++y)
            std::copy_n(back.ScanLine(y), 3 * expected.GetWidth(), expected.ScanLine(y));
        v->GetSelectionMask()->DrawOutline(*expected.GetCanvas(), l.DrawX, l.DrawY, l.DrawWidth, l.DrawHeight, l.SrcX,
                                           l.SrcY, l.SrcWidth, l.SrcHeight, v->GetOutlinePhase(), v->GetSelColor1(),
                                           v->GetSelColor2());
        int32_t differing = 0, outline = 0;
        for (int32_t y = 0; y < expected.GetHeight(); ++y)
            for (int32_t x = 0; x < expected.GetWidth(); ++x) {
                const uint8_t* e = expected.ScanLine(y) + 3 * x;
                const uint8_t* b = back.ScanLine(y) + 3 * x;
                const TColor want = static_cast<TColor>(e[0]) << 16 | static_cast<TColor>(e[1]) << 8 | e[2];
                differing += SurfacePixel(*v, x, y) != want;
                outline += e[0] != b[0] || e[1] != b[1] || e[2] != b[2];
            }
        EXPECT_EQ(differing, 0) << "zoom " << zoom;
        EXPECT_GT(outline, zoom == 100 ? 150 : 300) << "zoom " << zoom;
    }
}

TEST(ViewOutline, FilledAndMarkedSelectionsArePaintedIntoTheBackBuffer)
{
    TViewOnForm<> v(100, 100);
    v.Picture(100, 100);
    v->Select(20, 20, 40, 40, cvspReplace);
    const auto buffer = [&](int32_t x, int32_t y) {
        const uint8_t* p = v->GetBackBuffer()->ScanLine(y) + 3 * x;
        return TRGB{p[0], p[1], p[2]};
    };
    const auto same = [](TRGB a, TRGB b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
    TCVSelectionOptions options = v->GetSelectionOptions();
    options.Include(cvsoFilled);
    v->SetSelectionOptions(options);
    RepaintNow(*v);
    TRGB inverted = PatternPixel(25, 30);
    for (uint8_t* c : {&inverted.r, &inverted.g, &inverted.b})
        *c = static_cast<uint8_t>(~*c);
    EXPECT_TRUE(same(buffer(25, 30), inverted));
    EXPECT_TRUE(same(buffer(60, 30), PatternPixel(60, 30)));

    options.Exclude(cvsoFilled);
    options.Include(cvsoMarkOuter);
    v->SetSelectionOptions(options);
    RepaintNow(*v);
    EXPECT_TRUE(same(buffer(60, 30), TRGB{97, 97, 97})); // every other pixel outside
    EXPECT_TRUE(same(buffer(61, 30), PatternPixel(61, 30)));
    EXPECT_TRUE(same(buffer(25, 30), PatternPixel(25, 30)));
    // Nothing of the selection is painted while it is not visible.
    v->SetVisibleSelection(false);
    RepaintNow(*v);
    EXPECT_TRUE(same(buffer(60, 30), PatternPixel(60, 30)));
}

TEST(ViewOutline, PaintingDrawsTheInteractionHintWhileHintsAreEnabled)
{
    TViewOnForm<> v(100, 100);
    FillPicture(*v, 100, 100, kGrey);
    v->SetInteractionHint("X=10 Y=20", 30, 30, "X=000 Y=000");
    RepaintNow(*v);
    const std::vector<uint8_t> withHint = SurfaceBytes(*v);
    v->SetEnableInteractionHints(false);
    RepaintNow(*v);
    const std::vector<uint8_t> without = SurfaceBytes(*v);
    EXPECT_NE(withHint, without);
    EXPECT_EQ(SurfacePixel(*v, 35, 35), kGrey);
}

} // namespace
