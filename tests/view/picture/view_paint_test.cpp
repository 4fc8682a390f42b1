// The picture view's painting: the back buffer against the picture, the window against the picture after every
// kind of change on every screen-copy path, the background skipped under an opaque picture, soft crop, grid and
// highlighted pixel, the paint and update locks, the delayed zoom filter and the outline timer, and paint steps that
// fail.
#include "view/picture/corvane_view.h"

#include "platform/gfx/drawdib.h"
#include "platform/ui/windows/timer.h"
#include "processing/component/corvane_proc.h"
#include "support/bmp_picture.h"
#include "support/scratch_folder.h"
#include "view/common/view_unit.h"
#include "view/view_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

namespace {

using qm::test::PaintNow;
using qm::test::PatternPixel;
using qm::test::RenderRects;
using qm::test::TRenderRects;
using qm::test::TViewOnForm;

// Reads the back buffer as three bytes a pixel, in the order blue, green, red that TRGB also uses
// here. There is no range check, so x and y must lie inside the buffer. It shows what was
// rendered, before the copy to the window; WindowPixel further down reads the result of that copy.
TRGB BufferPixel(TCorvaneView& v, int32_t x, int32_t y)
{
    const uint8_t* p = v.GetBackBuffer()->ScanLine(y) + 3 * x;
    return TRGB{p[0], p[1], p[2]};
}

bool Same(TRGB a, TRGB b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// Sets the screen the view paints for, and puts the real one back.
class ScreenAs
{
public:
    // The members take the current settings before the body replaces them, which is what lets the
    // destructor put them back. Declared ahead of a view in a test, the object outlives that view,
    // so the view is created, painted and destroyed under the same screen settings.
    ScreenAs(int32_t Bits, bool Remote)
        : FBits(qm::ViewUnit().ScreenBitsPerPixel), FRemote(qm::ViewUnit().RemoteSession)
    {
        qm::SetViewUnitScreen(Bits, Remote);
    }
    ~ScreenAs() { qm::SetViewUnitScreen(FBits, FRemote); }
    // A copy would put the saved settings back a second time, possibly in the middle of another
    // test's override.
    ScreenAs(const ScreenAs&) = delete;
    ScreenAs& operator=(const ScreenAs&) = delete;

private:
    int32_t FBits;
    bool FRemote;
};

TEST(ViewPaint, TheCopyFollowsTheScreenDepth)
{
    struct Case
    {
        int32_t Bits;
        bool Remote, UseDrawDib;
        TCVScreenCopy Copy;
    };
    // The rows pin both the order of the checks and the limits. A remote session gives BitBlt even
    // at 8 bits or with UseDrawDib set; next UseDrawDib gives DrawDib even at 32 bits; after that
    // the depth decides, with 24 and up BitBlt, 9 to 23 halftone, and 8 and below DrawDib.
    const Case cases[] = {
        {32, false, false, cvscBitBlt},   {24, false, false, cvscBitBlt},  {23, false, false, cvscHalftone},
        {16, false, false, cvscHalftone}, {9, false, false, cvscHalftone}, {8, false, false, cvscDrawDib},
        {4, false, false, cvscDrawDib},   {32, false, true, cvscDrawDib},  {8, true, false, cvscBitBlt},
        {16, true, false, cvscBitBlt},    {32, true, true, cvscBitBlt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qm::ChooseScreenCopy(c.Bits, c.Remote, c.UseDrawDib), c.Copy) << c.Bits << c.Remote << c.UseDrawDib;
}

// The first client point inside the drawn picture where the window's surface differs from the picture pixel the
// view's coordinates put there, or (-1, -1); (-2, -2) when nothing is drawn.
TPoint SurfaceDiffersFromPicture(TCorvaneView& v)
{
    // Compares the window's own surface, not the back buffer, so a fault in the screen copy shows
    // up as well as one in rendering. The picture's rows are read as three bytes a pixel, so it
    // has to be a 24-bit one.
    TBitmap& surface = *v.GetSurface();
    TCVBitmap& picture = *v.GetCVBitmap();
    // A zoomed picture's last column and row may reach past the client's edge: only what lies on it counts.
    const TRenderRects r = RenderRects(v);
    const int32_t x1 = std::max(r.X, 0), y1 = std::max(r.Y, 0);
    const int32_t x2 = std::min(r.X + r.W, surface.GetWidth()), y2 = std::min(r.Y + r.H, surface.GetHeight());
    // An empty overlap gets its own result, so a view that drew nothing cannot pass for one that
    // matches everywhere.
    if (x2 <= x1 || y2 <= y1)
        return {-2, -2};
    for (int32_t y = y1; y < y2; ++y)
        for (int32_t x = x1; x < x2; ++x) {
            const TRGBQuad s = qm::DecodeTBitmapPixel(surface.ScanLine(y), x, surface.GetPixelFormat(), nullptr);
            // The view's own mapping finds the expected pixel, so scroll position and zoom are
            // already accounted for and the same check serves every step of the test below.
            const uint8_t* p = picture.GetScanLine(v.YScr2Bmp(y)) + 3 * static_cast<int64_t>(v.XScr2Bmp(x));
            if (s.rgbBlue != p[0] || s.rgbGreen != p[1] || s.rgbRed != p[2])
                return {x, y};
        }
    return {-1, -1};
}

TEST(ViewPaint, TheWindowShowsThePictureAfterEveryKindOfChangeOnEveryPath)
{
    const qm::test::TScratchFolder folder;
    const auto path = folder.Path() / "picture.bmp";
    // At 200 x 150 the picture is larger than the 160 x 120 client, which leaves room to scroll at
    // 100 %. The later zooms cover both situations: 50 % gives 100 x 75, smaller than the client,
    // and 250 % gives 500 x 375, larger than it.
    qm::test::WriteBmp(path, qm::test::MakeRowPicture(200, 150));
    const int32_t depths[] = {32, 16, 8};
    for (const int32_t bits : depths) {
        // One depth for each local copy path: 32 bits gives BitBlt, 16 halftone and 8 DrawDib. The
        // object must come before the view so that it is destroyed after it.
        const ScreenAs screen(bits, false);
        TViewOnForm v(160, 120);
        // Paints first and compares afterwards, so each call checks the change made just before
        // it. The text names that change when the comparison fails.
        const auto shows = [&](const char* change) {
            PaintNow(*v);
            EXPECT_EQ(SurfaceDiffersFromPicture(*v), (TPoint{-1, -1}))
                << bits << " bits, zoom " << v->GetZoomX() << ", after " << change;
        };
        v->GetCorvaneIO()->LoadFromFile(path.string());
        v->Update();
        ASSERT_EQ(v->GetCVBitmap()->GetWidth(), 200);
        shows("loading");

        // A script writes the picture's pixels in place and then updates the view.
        TCorvaneProc& proc = *v->GetCorvaneProc();
        // The undo step has to be saved before the pixels are inverted; Undo below then has the
        // loaded picture to go back to.
        proc.SaveUndo(cvuImage);
        TCVBitmap& picture = *v->GetCVBitmap();
        for (int32_t y = 0; y < picture.GetHeight(); ++y)
            for (int32_t x = 0; x < 3 * picture.GetWidth(); ++x)
                picture.GetScanLine(y)[x] = static_cast<uint8_t>(255 - picture.GetScanLine(y)[x]);
        v->Update();
        shows("a script");
        proc.Undo(false);
        EXPECT_EQ(picture.GetScanLine(0)[0], 1) << "the undo brought the loaded picture back";
        shows("undo");

        v->SetViewXY(13, 7);
        EXPECT_EQ(v->GetViewX(), 13);
        shows("scrolling");
        // Taken before the zoom loop, so that at 8 bits the rise in the count shows DrawDib really
        // drew, beyond what GetLastScreenCopy reports.
        const uint64_t drawn = qm::DrawDibCounts().Drawn;
        for (const double zoom : {25.0, 50.0, 250.0, 400.0}) {
            v->SetZoom(zoom);
            shows("zooming");
            v->SetViewXY(v->GetViewX() + 9, v->GetViewY() + 5);
            shows("scrolling a zoomed picture");
        }
        EXPECT_EQ(v->GetLastScreenCopy(), qm::ChooseScreenCopy(bits, false, false));
        if (bits == 8) {
            EXPECT_GT(qm::DrawDibCounts().Drawn, drawn);
        }
    }
}

// A 100 x 100 picture centred in a 200 x 200 client starts at (50, 50). Client (149, 120) is
// therefore picture pixel (99, 70), and (10, 10) is background.
TEST(ViewPaint, TheBackBufferShowsThePictureThroughTheTables)
{
    TViewOnForm v(200, 200);
    v->SetBackGround(0x00FF00);
    v.Picture(100, 100);
    PaintNow(*v);
    EXPECT_TRUE(Same(BufferPixel(*v, 50, 50), PatternPixel(0, 0)));
    EXPECT_TRUE(Same(BufferPixel(*v, 149, 120), PatternPixel(99, 70)));
    EXPECT_TRUE(Same(BufferPixel(*v, 10, 10), TRGB{0, 0xFF, 0})) << "the background around a centred picture";

    v->SetZoom(300);
    // At 300 % a picture pixel is three screen pixels wide, so a view offset of 31 falls in
    // picture column 31 / 3 = 10 and 62 in row 62 / 3 = 20.
    v->SetViewXY(31, 62);
    int32_t x = 0, y = 0, w = 0, h = 0, sx = 0, sy = 0, sw = 0, sh = 0;
    v->GetRenderRectangles(x, y, w, h, sx, sy, sw, sh);
    EXPECT_EQ(sx, 10);
    EXPECT_EQ(sy, 20);
    for (int32_t k = 0; k < 20; ++k)
        for (int32_t s = 0; s < 3; ++s) {
            // Row y + 2 is still within the first picture row and column x + 1 within the first
            // picture column, so one coordinate stays fixed while the other walks 20 picture
            // pixels, each expected three times in succession.
            EXPECT_TRUE(Same(BufferPixel(*v, x + 3 * k + s, y + 2), PatternPixel(sx + k, sy))) << k << " " << s;
            EXPECT_TRUE(Same(BufferPixel(*v, x + 1, y + 3 * k + s), PatternPixel(sx, sy + k)));
        }
}

TEST(ViewPaint, TheBackgroundIsSkippedUnderAnOpaquePictureThatCoversTheClient)
{
    TViewOnForm v(100, 100);
    int32_t backgrounds = 0;
    // Counts the requests for a background and checks that each covers the whole client. Leaving
    // the bool parameter alone lets the view go on to paint its own background.
    v->OnDrawBackground = [&](TObject*, TCanvas*, TRect r, bool&) {
        EXPECT_EQ(r, (TRect{0, 0, v->GetClientWidth(), v->GetClientHeight()}));
        ++backgrounds;
    };
    v.Picture(300, 300);
    PaintNow(*v);
    EXPECT_EQ(backgrounds, 0);
    // The alpha values and the Full flag are both changed, then Update makes the view take notice,
    // since the channel is edited directly and not through the view.
    v->GetCVBitmap()->GetAlphaChannel()->Fill(128);
    v->GetCVBitmap()->GetAlphaChannel()->SetFull(false);
    v->Update();
    PaintNow(*v);
    EXPECT_EQ(backgrounds, 1) << "a translucent picture shows the background through it";
    // At 10 % the 300 pixels shrink to 30 in a client of 100. No PaintNow follows because SetZoom
    // paints by itself.
    v->SetZoom(10);
    EXPECT_EQ(backgrounds, 2) << "a smaller picture leaves background around it";
    v->OnDrawBackground = [&](TObject*, TCanvas* c, TRect r, bool& handled) {
        c->GetBrush()->SetStyle(bsSolid);
        c->GetBrush()->SetColor(0x0000FF);
        c->FillRect(r);
        // Setting the flag keeps the view from painting its own background over the handler's red.
        // In a TColor the low byte is red, so 0x0000FF matches TRGB{0, 0, 0xFF}, where red comes
        // last.
        handled = true;
    };
    v->Update();
    PaintNow(*v);
    EXPECT_TRUE(Same(BufferPixel(*v, 0, 0), TRGB{0, 0, 0xFF})) << "a handled background is the handler's";
}

TEST(ViewPaint, SoftCropLightensOrGridsWhatLiesOutsideThePicture)
{
    TViewOnForm v(200, 200);
    v->SetBackGround(0x404040);
    v.Picture(100, 100);
    // The add mode raises each channel outside the picture by the given value: 0x40 + 60 = 64 + 60
    // = 124 = 0x7C. The picture covers 50 to 149 in both directions, so 150 is the first pixel
    // past it.
    v->SetSoftCrop(cvsfAdd);
    v->SetSoftCropValue(60);
    PaintNow(*v);
    EXPECT_TRUE(Same(BufferPixel(*v, 10, 10), TRGB{0x7C, 0x7C, 0x7C}));
    EXPECT_TRUE(Same(BufferPixel(*v, 50, 50), PatternPixel(0, 0))) << "the picture itself is left alone";
    EXPECT_TRUE(Same(BufferPixel(*v, 150, 150), TRGB{0x7C, 0x7C, 0x7C})) << "the first column past the picture";
    EXPECT_TRUE(Same(BufferPixel(*v, 10, 100), TRGB{0x7C, 0x7C, 0x7C})) << "left of the picture, on its rows";
    EXPECT_TRUE(Same(BufferPixel(*v, 160, 100), TRGB{0x7C, 0x7C, 0x7C})) << "right of the picture, on its rows";

    // In grid mode the pixels checked turn grey where x and y are both even, as at (10, 10), and
    // keep the background otherwise, as at (10, 11). The point (150, 150) is even in both and
    // still keeps the background, unlike in the add mode above.
    v->SetSoftCrop(cvsfGrid);
    PaintNow(*v);
    EXPECT_TRUE(Same(BufferPixel(*v, 10, 10), TRGB{128, 128, 128}));
    EXPECT_TRUE(Same(BufferPixel(*v, 10, 11), TRGB{0x40, 0x40, 0x40}));
    EXPECT_TRUE(Same(BufferPixel(*v, 10, 100), TRGB{128, 128, 128})) << "left of the picture, on its rows";
    EXPECT_TRUE(Same(BufferPixel(*v, 160, 101), TRGB{0x40, 0x40, 0x40})) << "right of it, off the grid's step";
    EXPECT_TRUE(Same(BufferPixel(*v, 150, 150), TRGB{0x40, 0x40, 0x40})) << "the grid counts the far edge as inside";
}

std::vector<uint8_t> BufferBytes(TCorvaneView& v)
{
    TBitmap& b = *v.GetBackBuffer();
    std::vector<uint8_t> bytes;
    // Copies 3 * width bytes of each row and leaves out any padding at the row's end, so two
    // snapshots compare equal exactly when their pixels do.
    for (int32_t y = 0; y < b.GetHeight(); ++y)
        bytes.insert(bytes.end(), b.ScanLine(y), b.ScanLine(y) + 3 * b.GetWidth());
    return bytes;
}

TEST(ViewPaint, TheGridShowsFrom400PercentAndTheHighlightedPixelWithIt)
{
    TViewOnForm v(200, 200);
    v.Picture(100, 100);
    v->SetDisplayGrid(true);
    v->SetZoom(300);
    PaintNow(*v);
    TRenderRects r = RenderRects(*v);
    // At 300 % the offset of 3 is the first screen column of the second picture pixel, just where
    // a grid line would run if it were shown.
    EXPECT_TRUE(Same(BufferPixel(*v, r.X + 3, r.Y + 1), PatternPixel(r.SX + 1, r.SY))) << "no grid below 400 %";

    v->SetZoom(400);
    PaintNow(*v);
    r = RenderRects(*v);
    for (int32_t g = 0; g < 10; ++g) {
        const TRGB p = PatternPixel(r.SX + g, r.SY);
        const TRGB inverted{static_cast<uint8_t>(~p.b), static_cast<uint8_t>(~p.g), static_cast<uint8_t>(~p.r)};
        // At 400 % the vertical lines lie every four screen pixels, at X + 4 * g. Row Y + 2 keeps
        // clear of the horizontal lines, so a pixel here is inverted once, by the vertical line
        // alone.
        EXPECT_TRUE(Same(BufferPixel(*v, r.X + 4 * g, r.Y + 2), inverted)) << "grid line " << g << " inverts";
        EXPECT_TRUE(Same(BufferPixel(*v, r.X + 4 * g + 2, r.Y + 2), p)) << "between the lines the picture";
    }

    const std::vector<uint8_t> plain = BufferBytes(*v);
    // The buffer is read straight after the setter, without PaintNow, so the setter itself has to
    // render the mark, and the later call with (-1, -1) has to render it away again.
    v->SetHighlightedPixel({r.SX + 3, r.SY + 2});
    EXPECT_NE(BufferBytes(*v), plain) << "the mark shows at once";
    EXPECT_EQ(v->GetHighlightedPixel(), (TPoint{r.SX + 3, r.SY + 2}));
    v->SetHighlightedPixel({-1, -1});
    EXPECT_EQ(BufferBytes(*v), plain) << "(-1, -1) removes the mark";
}

// Records the paint lock at the start of each Update and then lets the real one run. The length of
// the list gives the number of updates, and its values tell whether painting was held back during
// them.
class CountingView : public TCorvaneView
{
public:
    using TCorvaneView::TCorvaneView;
    void Update() override
    {
        Locks.push_back(GetPaintLock());
        TCorvaneView::Update();
    }
    std::vector<int32_t> Locks;
};

TEST(ViewPaint, SetZoomUpdatesTwiceUnderThePaintLockThenPaints)
{
    TViewOnForm<CountingView> v(200, 200);
    v.Picture(100, 100);
    int32_t renders = 0;
    std::vector<int32_t> lockAtRender;
    v->OnDrawBackBuffer = [&](TObject*) {
        ++renders;
        lockAtRender.push_back(v->GetPaintLock());
    };
    // Drops what loading the picture recorded, so the list holds the updates of the next call
    // alone.
    v->Locks.clear();
    v->SetZoom(150);
    // SetZoom holds the lock at 1 through both updates and renders once after releasing it at 0.
    // Two updates thus cost a single render.
    EXPECT_EQ(v->Locks, (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(lockAtRender, (std::vector<int32_t>{0}));

    v->Locks.clear();
    v->LockPaint();
    v->SetZoom(200);
    v->SetZoom(250);
    EXPECT_EQ(renders, 1) << "no repaint while the lock is held";
    v->Locks.clear();
    // UnLockPaint returns the locks still held. Reaching 0 triggers one update, which stands for
    // both zoom changes made under the lock; the render itself follows with PaintNow.
    EXPECT_EQ(v->UnLockPaint(), 0);
    EXPECT_EQ(v->Locks.size(), 1u) << "releasing the lock updates once";
    PaintNow(*v);
    EXPECT_EQ(renders, 2);
    v->LockPaint();
    v->LockPaint();
    v->Locks.clear();
    // With two locks held, the first release leaves 1 and must not update. The second goes through
    // NPUnLockPaint, which reaches 0 without an update.
    EXPECT_EQ(v->UnLockPaint(), 1);
    EXPECT_EQ(v->NPUnLockPaint(), 0);
    EXPECT_TRUE(v->Locks.empty()) << "only the release to 0 by UnLockPaint updates";
}

// Timers fired by the test for its duration.
class ManualTimers
{
public:
    // The switch is global, and the destructor turns it off without regard to its earlier state,
    // so two of these must not be nested. Declare it before the view, so that the view's timer
    // lives entirely in manual mode.
    ManualTimers() { qm::SetTimersManual(true); }
    ~ManualTimers() { qm::SetTimersManual(false); }
    ManualTimers(const ManualTimers&) = delete;
    ManualTimers& operator=(const ManualTimers&) = delete;
};

TEST(ViewPaint, TheZoomFilterWaitsForTheOutlineTimer)
{
    const ManualTimers manual;
    TViewOnForm v(200, 200);
    v.Picture(100, 100);
    v->SetZoomFilter(rfBilinear);
    v->SetDelayZoomFilter(true);
    v->SetZoom(200);
    PaintNow(*v);
    EXPECT_EQ(v->GetFilterDelay(), 0) << "from 100 % the filter is not postponed";
    // This zoom starts from 200 %, not from 100 %, so the filter is postponed and the first image
    // uses nearest pixels.
    v->SetZoom(300);
    // Nearest pixels: three equal columns per picture column.
    int32_t x = 0, y = 0, w = 0, h = 0, sx = 0, sy = 0, sw = 0, sh = 0;
    v->GetRenderRectangles(x, y, w, h, sx, sy, sw, sh);
    // At 300 %, (x + 3, y + 3) is the first screen pixel of picture pixel (sx + 1, sy + 1).
    // Nearest sampling reproduces it exactly, while bilinear mixes in its neighbours. The
    // rectangles must be fetched after the zoom for these offsets to hold.
    const auto unfiltered = [&] { return Same(BufferPixel(*v, x + 3, y + 3), PatternPixel(sx + 1, sy + 1)); };
    EXPECT_TRUE(unfiltered());
    EXPECT_GT(v->GetFilterDelay(), 0);
    TTimer* timer = v->GetOutlineTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->GetInterval(), 210u);
    EXPECT_TRUE(timer->GetEnabled());
    int32_t ticks = 0;
    // The limit of 10 ends the loop if the delay never runs down, and the check on ticks then
    // fails instead of the test hanging.
    while (v->GetFilterDelay() > 0 && ticks < 10) {
        qm::FireTimer(*timer);
        ++ticks;
    }
    EXPECT_LE(ticks, 4) << "about four ticks of 210 ms";
    PaintNow(*v);
    EXPECT_FALSE(unfiltered()) << "the filtered picture follows";
    // The filter's countdown has ended by now; the extra ticks let the outline's run out too,
    // after which the timer must have switched itself off.
    for (int32_t i = 0; i < 3; ++i)
        qm::FireTimer(*timer);
    EXPECT_FALSE(timer->GetEnabled()) << "with both countdowns run out the timer rests";
}

TEST(ViewPaint, APaintStepThatFailsIsSwallowed)
{
    TViewOnForm v(100, 100);
    v.Picture(50, 50);
    int32_t painted = 0;
    // OnPaint comes after OnDrawCanvas in the same paint step, so the exception keeps it from
    // being called, yet nothing escapes from PaintNow.
    v->OnDrawCanvas = [](TObject*, TCanvas*, TRect) { throw std::runtime_error("handler failed"); };
    v->OnPaint = [&](TObject*) { ++painted; };
    EXPECT_NO_THROW(PaintNow(*v));
    EXPECT_EQ(painted, 0) << "the rest of the failed step is skipped";
    v->OnDrawCanvas = nullptr;
    // The failed paint leaves nothing pending that the test could count on, so a fresh one is
    // requested to show that the view still paints normally.
    v->Invalidate();
    PaintNow(*v);
    EXPECT_EQ(painted, 1);
}

TEST(ViewPaint, VersionTextDrawToAndPartialUpdates)
{
    TViewOnForm v(300, 100);
    v->SetBackGround(0x000000);
    v.Picture(40, 30);
    v->SetDrawVersion(true);
    TBitmap& surface = *v->GetSurface();
    const TRGBQuad corner = qm::DecodeTBitmapPixel(surface.ScanLine(99), 299, surface.GetPixelFormat(), nullptr);
    EXPECT_EQ(corner, (TRGBQuad{255, 255, 255, 0})) << "the version text's white cell at the bottom-right corner";

    TBitmap copy;
    copy.SetPixelFormat(pf24bit);
    copy.SetSize(40, 30);
    v->DrawTo(*copy.GetCanvas());
    const TRGBQuad first = qm::DecodeTBitmapPixel(copy.ScanLine(0), 0, pf24bit, nullptr);
    const TRGB p = PatternPixel(0, 0);
    EXPECT_EQ(first, (TRGBQuad{p.b, p.g, p.r, 0}));

    // A partial update renders only its rectangle, picture and background alike.
    PaintNow(*v);
    v->GetBackBuffer()->ScanLine(0)[0] = 0x33;
    v->GetBackBuffer()->ScanLine(35)[3 * 110] = 0x55;
    v->GetBackBuffer()->ScanLine(36)[3 * 131] = 0x55;
    // The picture is centred at ((300 - 40) / 2, (100 - 30) / 2) = (130, 35). The rectangle
    // therefore takes in background at (110, 35) and picture pixel (1, 1) at (131, 36), while the
    // marker in row 0 lies outside and must survive.
    v->UpdateRect({100, 30, 140, 40});
    PaintNow(*v);
    EXPECT_EQ(v->GetBackBuffer()->ScanLine(0)[0], 0x33) << "outside the rectangle nothing is rendered";
    EXPECT_TRUE(Same(BufferPixel(*v, 110, 35), TRGB{0, 0, 0}));
    EXPECT_TRUE(Same(BufferPixel(*v, 131, 36), PatternPixel(1, 1)));
}

TEST(ViewPaint, AnUpdatedRectangleReachesTheWindowExactlyAtAnyOffsetAndWidth)
{
    // The copy onto a 32-bit surface goes in groups of pixels with a rest: every start and width of a rectangle
    // must land whole, with a zero fourth byte, and leave the surface beside it as it was.
    const ScreenAs screen(32, false);
    constexpr int32_t kW = 23;
    constexpr int32_t kH = 5;
    TViewOnForm v(kW, kH);
    v->SetCenter(false);
    // The picture fills the client exactly from the top-left corner, so every window pixel is a
    // picture pixel and no background is involved.
    v.Picture(kW, kH);
    PaintNow(*v);
    TBitmap& surface = *v->GetSurface();
    ASSERT_EQ(surface.GetPixelFormat(), pf32bit);
    constexpr uint8_t kUntouched = 0xEE;
    for (int32_t left = 0; left < 5; ++left)
        for (int32_t width = 0; width < 10; ++width) {
            for (int32_t y = 0; y < kH; ++y)
                std::fill_n(surface.ScanLine(y), 4 * kW, kUntouched);
            const TRect r{left, 1, left + width, 3};
            v->UpdateRect(r);
            PaintNow(*v);
            for (int32_t y = 0; y < kH; ++y)
                for (int32_t x = 0; x < kW; ++x) {
                    // Left and top belong to the rectangle, right and bottom do not: with top 1
                    // and bottom 3, rows 1 and 2 are copied.
                    const bool inside = x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
                    const uint8_t* got = surface.ScanLine(y) + 4 * x;
                    const TRGB b = BufferPixel(*v, x, y);
                    const std::array<uint8_t, 4> want =
                        inside ? std::array<uint8_t, 4>{b.b, b.g, b.r, 0}
                               : std::array<uint8_t, 4>{kUntouched, kUntouched, kUntouched, kUntouched};
                    ASSERT_TRUE(std::equal(want.begin(), want.end(), got))
                        << "rectangle from " << left << " wide " << width << ", pixel " << x << "," << y;
                }
        }
}

// Layers --------------------------------------------------------------------------------------------------------------

// What reached the window at client (x, y).
TRGB WindowPixel(TCorvaneView& v, int32_t x, int32_t y)
{
    TBitmap& surface = *v.GetSurface();
    const TRGBQuad q = qm::DecodeTBitmapPixel(surface.ScanLine(y), x, surface.GetPixelFormat(), nullptr);
    return TRGB{q.rgbBlue, q.rgbGreen, q.rgbRed};
}

// The fields run blue, green, red, which is why red has its value last.
constexpr TRGB kRedPixel{0, 0, 0xFF};
constexpr TRGB kBlue{0xFF, 0, 0};
constexpr TRGB kGreenPixel{0, 0xFF, 0};

// A view of 100 x 100 client pixels showing a 50 x 50 pattern picture at the client's top-left on green, with a
// second layer (current) of Width x Height in Colour at (X, Y).
TCVLayer& PlacedLayer(TViewOnForm<>& v, int32_t Width, int32_t Height, TColor Colour, int32_t X, int32_t Y)
{
    v->SetCenter(false);
    v->SetBackGround(0x00FF00);
    v.Picture(50, 50);
    // LayersAdd makes the new layer current, and from here on GetCVBitmap means its bitmap. The
    // pattern picture must be loaded before this call to end up in the bottom layer.
    v->LayersAdd();
    v->GetCVBitmap()->Allocate(Width, Height, cv24RGB);
    v->GetCVBitmap()->Fill(Colour);
    TCVLayer& layer = *v->GetCurrentLayer();
    layer.PosX = X;
    layer.PosY = Y;
    return layer;
}

TEST(ViewPaintLayers, PlacedAndMagnifiedLayersReachTheWindowAtTheirPosition)
{
    TViewOnForm v(100, 100);
    TCVLayer& layer = PlacedLayer(v, 10, 10, 0x0000FF, 20, 30);
    v->Update();
    PaintNow(*v);
    EXPECT_TRUE(Same(WindowPixel(*v, 20, 30), kRedPixel));
    EXPECT_TRUE(Same(WindowPixel(*v, 29, 39), kRedPixel));
    EXPECT_TRUE(Same(WindowPixel(*v, 30, 39), PatternPixel(30, 39))) << "the picture beside the layer";
    EXPECT_TRUE(Same(WindowPixel(*v, 19, 30), PatternPixel(19, 30)));
    EXPECT_EQ(layer.ClientAreaBox, (TRect{20, 30, 30, 40}));

    // Shown at twice its size, the view at 200 %: four client pixels a bitmap pixel, from (40, 60).
    layer.Width = 20;
    layer.Height = 20;
    v->SetZoom(200);
    PaintNow(*v);
    EXPECT_EQ(layer.ClientAreaBox, (TRect{40, 60, 80, 100}));
    EXPECT_TRUE(Same(WindowPixel(*v, 40, 60), kRedPixel));
    EXPECT_TRUE(Same(WindowPixel(*v, 79, 99), kRedPixel));
    EXPECT_TRUE(Same(WindowPixel(*v, 39, 60), PatternPixel(19, 30)));

    // A layer off the picture's left edge shows over the background, unless clipped to the picture.
    v->SetZoom(100);
    // A size of 0 means the bitmap's own 10 x 10. From column 45 the layer then covers 45 to 54,
    // while the picture ends at 49: column 52 lies beyond the picture and column 47 on it.
    layer.Width = layer.Height = 0;
    layer.PosX = 45;
    v->Update();
    PaintNow(*v);
    EXPECT_TRUE(Same(WindowPixel(*v, 52, 35), kRedPixel));
    layer.ClipToBackground = true;
    v->Update();
    PaintNow(*v);
    EXPECT_TRUE(Same(WindowPixel(*v, 52, 35), kGreenPixel)) << "cut where the picture ends";
    EXPECT_TRUE(Same(WindowPixel(*v, 47, 35), kRedPixel));
}

TEST(ViewPaintLayers, AMaskLayerLimitsTheLayerBelowIt)
{
    TViewOnForm v(100, 100);
    PlacedLayer(v, 10, 10, 0x0000FF, 20, 20);
    v->LayersAdd();
    TCVBitmap& mask = *v->GetCVBitmap();
    mask.Allocate(10, 10, cv8g);
    mask.Fill(0);
    // The corners are inclusive, so columns 5 to 9 become 255. Placed at 20, the mask hides client
    // columns 20 to 24 of the layer and shows 25 to 29.
    mask.FillRect(5, 0, 9, 9, 255);
    TCVLayer& maskLayer = *v->GetCurrentLayer();
    maskLayer.IsMask = true;
    // The mask takes effect although it is not visible itself.
    maskLayer.Visible = false;
    maskLayer.PosX = 20;
    maskLayer.PosY = 20;
    v->Update();
    PaintNow(*v);
    EXPECT_TRUE(Same(WindowPixel(*v, 21, 25), PatternPixel(21, 25))) << "where the mask is 0 the layer is hidden";
    // Drawn through the combined alpha channel, whose blend of 255 lands within a step of the layer's colour.
    const TRGB shown = WindowPixel(*v, 28, 25);
    EXPECT_TRUE(shown.r >= 254 && shown.g <= 1 && shown.b <= 1);
    EXPECT_FALSE(v->GetLayer(1)->Bitmap->GetHasAlphaChannel()) << "the layer's own alpha is put back";
}

TEST(ViewPaintLayers, ARotatedLayerIsTurnedAboutItsCentreAndKeepsItsCorners)
{
    TViewOnForm v(100, 100);
    TCVLayer& layer = PlacedLayer(v, 4, 2, 0x0000FF, 20, 20);
    v->GetCVBitmap()->FillRect(2, 0, 3, 1, 0xFF0000); // right half blue
    // The layer covers (20, 20) to (24, 22) before the turn, so its centre is (22, 21). Turned, it
    // is 2 wide and 4 high about the same centre, hence the box from (21, 19) to (23, 23).
    layer.SetRotate(90);
    v->Update();
    PaintNow(*v);
    // A quarter turn counter-clockwise about (2, 1): two pixels wide, four high, from (21, 19); the right half
    // comes to the top.
    EXPECT_EQ(layer.ClientAreaBox, (TRect{21, 19, 23, 23}));
    EXPECT_TRUE(Same(WindowPixel(*v, 21, 19), kBlue));
    EXPECT_TRUE(Same(WindowPixel(*v, 22, 22), kRedPixel));
    EXPECT_TRUE(Same(WindowPixel(*v, 23, 20), PatternPixel(23, 20))) << "where the unturned layer lay";
    EXPECT_TRUE(v->IsPointInsideLayer(22, 21, 1));
    EXPECT_FALSE(v->IsPointInsideLayer(24, 21, 1));
}

TEST(ViewPaintLayers, BoxesGripsAndTheOuterShadeFollowTheInteractionAndTheLayer)
{
    TViewOnForm v(100, 100);
    TCVLayer& layer = PlacedLayer(v, 20, 20, 0x0000FF, 30, 30);
    v->SetLayersGripStyle(0x000000, 0xFFFFFF, bsSolid, 3, cvgsBox);
    v->Update();
    PaintNow(*v);
    // This is the middle of the left edge, where both the box and a grip would appear.
    EXPECT_TRUE(Same(WindowPixel(*v, 30, 40), kRedPixel)) << "no box without layer interaction";

    TCVMouseInteract interact;
    interact.Include(miResizeLayers);
    v->SetMouseInteract(interact);
    PaintNow(*v);
    // The layer ends at x = 50 and its middle row is 40, so the right-side grip is centred on (50,
    // 40). Its size of 3 counts from the centre, which puts the outline at 50 - 3 = 47.
    EXPECT_TRUE(Same(WindowPixel(*v, 50, 40), TRGB{0xFF, 0xFF, 0xFF})) << "the right-side grip's white fill";
    EXPECT_TRUE(Same(WindowPixel(*v, 47, 40), TRGB{0, 0, 0})) << "its black outline";
    // Row 44 is one past the reach of the left grip, 40 + 3 = 43, so this pixel shows the box
    // alone.
    const TRGB edge = WindowPixel(*v, 30, 44);
    EXPECT_FALSE(Same(edge, kRedPixel)) << "the dotted box inverts the layer's edge";

    layer.Locked = true;
    v->Update();
    PaintNow(*v);
    EXPECT_FALSE(Same(WindowPixel(*v, 50, 40), TRGB{0xFF, 0xFF, 0xFF})) << "a locked layer has no grips";

    layer.DrawOuter = true;
    // Turning the interaction off removes box and grips, leaving the shade as the one extra drawn.
    // At (40, 40) both coordinates are even too, so only lying inside the layer keeps it red.
    v->SetMouseInteract({});
    PaintNow(*v);
    EXPECT_TRUE(Same(WindowPixel(*v, 10, 10), TRGB{97, 97, 97})) << "both even: shaded";
    EXPECT_TRUE(Same(WindowPixel(*v, 11, 10), PatternPixel(11, 10)));
    EXPECT_TRUE(Same(WindowPixel(*v, 40, 40), kRedPixel)) << "inside the box nothing is shaded";

    // Another layer's box shows only with LayersDrawBox.
    layer.DrawOuter = false;
    int32_t boxes = 0;
    // Counts the boxes of layer 0 alone, as layer 1 is the current one. VisibleBox by itself is
    // not enough to have its box drawn; LayersDrawBox must be on as well.
    v->OnDrawLayerBox = [&](TObject*, TBitmap*, int32_t index) { boxes += index == 0 ? 1 : 0; };
    v->GetLayer(0)->VisibleBox = true;
    v->Update();
    PaintNow(*v);
    EXPECT_EQ(boxes, 0);
    v->SetLayersDrawBox(true);
    PaintNow(*v);
    EXPECT_EQ(boxes, 1);
}

} // namespace
