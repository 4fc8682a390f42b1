// Screen capture through a stand-in window system: which area of which window each kind of capture reads (virtual
// desktops and maximized windows reaching into negative coordinates included), the arrow drawn at the pointer,
// and the captures that find nothing to read.
#include "io/io_test_support.h"
#include "platform/gfx/system_metrics.h"
#include "platform/ui/screen/screen_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <optional>
#include <thread>
#include <vector>

namespace qm::test {
namespace {

// The screen's pixel at (X, Y): blue and green the coordinates' low bytes, red a constant.
void ScreenPixel(int32_t X, int32_t Y, uint8_t* Bgr)
{
    Bgr[0] = static_cast<uint8_t>(X);
    Bgr[1] = static_cast<uint8_t>(Y);
    Bgr[2] = 0x5A;
}

constexpr qm::TCaptureWindow kActive = 42;

// A window system whose screen shows the pattern above, with one active window, and which records what it was
// asked to read.
class TFakeScreen final : public qm::TScreenCaptureSource
{
public:
    TFakeScreen() { qm::SetScreenCaptureSource(this); }
    ~TFakeScreen() override { qm::SetScreenCaptureSource(nullptr); }
    TFakeScreen(const TFakeScreen&) = delete;
    TFakeScreen& operator=(const TFakeScreen&) = delete;

    TRect VirtualScreen() override { return Desktop; }
    qm::TCaptureWindow ForegroundWindow() override
    {
        AskedOffThread = AskedOffThread || std::this_thread::get_id() != Creator;
        return Active;
    }
    bool WindowRect(qm::TCaptureWindow W, TRect& R) override { return Rect(W, Window, R); }
    bool ClientRect(qm::TCaptureWindow W, TRect& R) override { return Rect(W, Client, R); }
    bool IsMaximized(qm::TCaptureWindow) override
    {
        AskedOffThread = AskedOffThread || std::this_thread::get_id() != Creator;
        return Maximized;
    }
    bool ReadPixels(qm::TCaptureWindow W, const TRect& Area, qm::TScreenPixels& Pixels) override
    {
        ReadFrom = W;
        ReadArea = Area;
        if (ReadFails)
            return false;
        const TPoint origin = W == 0 ? TPoint{0, 0} : Window.TopLeft();
        if (!Pixels.Allocate(Area.Right - Area.Left, Area.Bottom - Area.Top))
            return false;
        for (int32_t y = 0; y < Pixels.Height; ++y)
            for (int32_t x = 0; x < Pixels.Width; ++x)
                ScreenPixel(origin.X + Area.Left + x, origin.Y + Area.Top + y, Pixels.Row(y) + x * 3);
        return true;
    }

    TRect Desktop{0, 0, 64, 48};
    qm::TCaptureWindow Active = kActive;
    TRect Window{10, 5, 40, 30};
    TRect Client{12, 20, 40, 36};
    bool Maximized = false;
    bool WindowGone = false;
    bool ReadFails = false;
    std::optional<qm::TCaptureWindow> ReadFrom;
    TRect ReadArea;
    // Whether the active window or its rectangles were asked on a thread other than the one that made this screen
    // (a program's own windows are the user-interface thread's).
    std::atomic<bool> AskedOffThread{false};

private:
    const std::thread::id Creator = std::this_thread::get_id();

    bool Rect(qm::TCaptureWindow W, const TRect& Of, TRect& R)
    {
        AskedOffThread = AskedOffThread || std::this_thread::get_id() != Creator;
        if (W != Active || WindowGone)
            return false;
        R = Of;
        return true;
    }
};

class ScreenCapture : public testing::Test
{
protected:
    void SetUp() override
    {
        qm::SetFixedCursorPos(TPoint{20, 12});
        qm::SetScreenPixelsPerInch(120);
        IO->GetCVBitmap()->Allocate(3, 2, cv24RGB);
    }
    void TearDown() override
    {
        IO->WaitThreads(true);
        qm::SetFixedCursorPos(std::nullopt);
        qm::SetScreenPixelsPerInch(std::nullopt);
    }

    // The first pixel of the picture that differs from the screen's, the picture's (0, 0) lying at the screen's
    // Origin; pixels inside Skip (picture coordinates) are passed over. Empty when all agree.
    std::string MismatchWithScreen(TCVBitmap& Picture, TPoint Origin, TRect Skip = {})
    {
        for (int32_t y = 0; y < Picture.GetHeight(); ++y)
            for (int32_t x = 0; x < Picture.GetWidth(); ++x) {
                if (x >= Skip.Left && x < Skip.Right && y >= Skip.Top && y < Skip.Bottom)
                    continue;
                uint8_t want[3];
                ScreenPixel(Origin.X + x, Origin.Y + y, want);
                const uint8_t* got = Picture.GetScanLine(y) + x * 3;
                if (got[0] != want[0] || got[1] != want[1] || got[2] != want[2])
                    return "differs at " + std::to_string(x) + "," + std::to_string(y);
            }
        return {};
    }

    TFakeScreen Fake;
    TComponentPtr<TCorvaneIO> IO = MakeComponent<TCorvaneIO>(nullptr);
    TEventLog Events{*IO};
};

TEST_F(ScreenCapture, EachSourceReadsItsAreaAtTheScreensResolution)
{
    struct TCase
    {
        const char* Label;
        TCVCSSource Source;
        TRect Desktop;
        TRect Window;
        bool Maximized;
        qm::TCaptureWindow ReadFrom;
        TRect Area;          // in the coordinates of what is read
        TPoint ScreenOrigin; // where the picture's (0, 0) lies on the screen
    };
    const TCase cases[] = {
        {"the desktop", cvcsScreen, {0, 0, 64, 48}, {}, false, 0, {0, 0, 64, 48}, {0, 0}},
        {"a desktop reaching left and up", cvcsScreen, {-32, -8, 64, 48}, {}, false, 0, {-32, -8, 64, 48}, {-32, -8}},
        {"a window", cvcsForegroundWindow, {}, {10, 5, 40, 30}, false, kActive, {0, 0, 30, 25}, {10, 5}},
        {"a window partly off the screen",
         cvcsForegroundWindow,
         {},
         {-6, -3, 20, 30},
         false,
         kActive,
         {0, 0, 26, 33},
         {-6, -3}},
        // Its frame hangs past every edge of the monitor: what the monitor shows is taken.
        {"a maximized window", cvcsForegroundWindow, {}, {-4, -4, 68, 52}, true, kActive, {4, 4, 68, 52}, {0, 0}},
        {"a maximized window on a monitor to the right",
         cvcsForegroundWindow,
         {},
         {60, -4, 132, 52},
         true,
         kActive,
         {0, 4, 72, 52},
         {60, 0}},
        {"a maximized window on a monitor left of and above the primary",
         cvcsForegroundWindow,
         {-64, -48, 64, 48},
         {-68, -52, 4, 4},
         true,
         kActive,
         {4, 4, 68, 52},
         {-64, -48}},
        {"a client area", cvcsForegroundWindowClient, {}, {10, 5, 40, 30}, false, 0, {12, 20, 40, 36}, {12, 20}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Label);
        Fake.Desktop = c.Desktop;
        Fake.Window = c.Window;
        Fake.Maximized = c.Maximized;
        const int finishes = Events.FinishCount();
        IO->CaptureFromScreen(c.Source, crNone);
        EXPECT_EQ(Fake.ReadFrom, c.ReadFrom);
        EXPECT_EQ(Fake.ReadArea, c.Area);
        TCVBitmap& picture = *IO->GetCVBitmap();
        EXPECT_EQ(picture.GetPixelFormat(), cv24RGB);
        EXPECT_EQ(picture.GetWidth(), c.Area.Right - c.Area.Left);
        EXPECT_EQ(picture.GetHeight(), c.Area.Bottom - c.Area.Top);
        EXPECT_EQ(MismatchWithScreen(picture, c.ScreenOrigin), "");
        EXPECT_EQ(IO->Params().GetDpiX(), 120);
        EXPECT_EQ(IO->Params().GetDpiY(), 120);
        EXPECT_EQ(Events.FinishCount(), finishes + 1);
    }
}

TEST_F(ScreenCapture, AnyCursorButNoneDrawsTheArrowAtThePointerAndNothingElse)
{
    // The pointer at (20, 12) of the screen, inside the window at (10, 5) and in a desktop starting at (-32, -8).
    Fake.Desktop = {-32, -8, 64, 48};
    struct TCase
    {
        TCVCSSource Source;
        TPoint Origin; // the picture's (0, 0) on the screen
    };
    const qm::TCursorPicture& arrow = qm::ArrowCursorPicture();
    ASSERT_EQ(arrow.HotX, 0);
    for (const TCase c : {TCase{cvcsScreen, {-32, -8}}, TCase{cvcsForegroundWindow, {10, 5}}})
        for (const TCursor cursor : {crNone, crArrow, crDefault, crCross}) {
            SCOPED_TRACE(std::to_string(c.Source) + " cursor " + std::to_string(cursor));
            IO->CaptureFromScreen(c.Source, cursor);
            TCVBitmap& picture = *IO->GetCVBitmap();
            const int32_t px = 20 - c.Origin.X, py = 12 - c.Origin.Y;
            if (cursor == crNone) {
                EXPECT_EQ(MismatchWithScreen(picture, c.Origin), "");
                continue;
            }
            EXPECT_EQ(MismatchWithScreen(picture, c.Origin, {px, py, px + 32, py + 32}), "");
            const auto at = [&](int32_t Dx, int32_t Dy) {
                const uint8_t* p = picture.GetScanLine(py + Dy) + (px + Dx) * 3;
                return std::vector<int>{p[0], p[1], p[2]};
            };
            EXPECT_EQ(at(0, 0), (std::vector<int>{0, 0, 0})) << "the tip, black, at the pointer";
            EXPECT_EQ(at(1, 2), (std::vector<int>{255, 255, 255})) << "inside the arrow, white";
            uint8_t screen[3];
            ScreenPixel(20 + 6, 12 + 1, screen);
            EXPECT_EQ(at(6, 1), (std::vector<int>{screen[0], screen[1], screen[2]})) << "beside the arrow";
        }
}

TEST_F(ScreenCapture, AnArrowCutByThePicturesEdgesIsDrawnOnlyWhereItFalls)
{
    // The picture is 96 x 56 pixels, its (0, 0) at (-32, -8) of the screen.
    Fake.Desktop = {-32, -8, 64, 48};
    const TPoint origin{-32, -8};
    struct TCase
    {
        const char* Label;
        TPoint Pointer;
        TRect Box;                   // the arrow's 32 x 32 box in the picture, passed over in the comparison
        std::optional<TPoint> Tip;   // the tip, black, where it falls inside the picture
        std::optional<TPoint> White; // the arrow's inside pixel below the tip, where it falls inside
    };
    const TCase cases[] = {
        {"at the bottom-right corner", {63, 47}, {95, 55, 127, 87}, TPoint{95, 55}, std::nullopt},
        {"just left of and above the picture", {-33, -10}, {-1, -2, 31, 30}, std::nullopt, TPoint{0, 0}},
        {"at the far ends of 32 bits", {INT32_MIN, INT32_MAX}, {}, std::nullopt, std::nullopt},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Label);
        qm::SetFixedCursorPos(c.Pointer);
        IO->CaptureFromScreen(cvcsScreen, crArrow);
        TCVBitmap& picture = *IO->GetCVBitmap();
        ASSERT_EQ(picture.GetWidth(), 96);
        EXPECT_EQ(MismatchWithScreen(picture, origin, c.Box), "");
        const auto at = [&](TPoint P) {
            const uint8_t* p = picture.GetScanLine(P.Y) + P.X * 3;
            return std::vector<int>{p[0], p[1], p[2]};
        };
        if (c.Tip) {
            EXPECT_EQ(at(*c.Tip), (std::vector<int>{0, 0, 0}));
        }
        if (c.White) {
            EXPECT_EQ(at(*c.White), (std::vector<int>{255, 255, 255}));
        }
    }
}

TEST_F(ScreenCapture, NothingToReadLeavesThePictureSetsAbortingAndFinishesOnce)
{
    struct TCase
    {
        const char* Label;
        TCVCSSource Source;
        std::function<void(TFakeScreen&)> Break;
    };
    const TCase cases[] = {
        {"no active window", cvcsForegroundWindow, [](TFakeScreen& F) { F.Active = 0; }},
        {"no active window (client)", cvcsForegroundWindowClient, [](TFakeScreen& F) { F.Active = 0; }},
        {"the window gone before its rectangle", cvcsForegroundWindow, [](TFakeScreen& F) { F.WindowGone = true; }},
        {"the window gone before its client area", cvcsForegroundWindowClient,
         [](TFakeScreen& F) { F.WindowGone = true; }},
        {"the window gone before its pixels", cvcsForegroundWindow, [](TFakeScreen& F) { F.ReadFails = true; }},
        {"a screen that cannot be read", cvcsScreen, [](TFakeScreen& F) { F.ReadFails = true; }},
        {"an empty window", cvcsForegroundWindow,
         [](TFakeScreen& F) {
             F.Window = {5, 5, 5, 9};
         }},
        {"a window wider than 32 bits measure", cvcsForegroundWindow,
         [](TFakeScreen& F) {
             F.Window = {INT32_MIN + 1, 0, INT32_MAX, 9};
         }},
        {"a client area wider than 32 bits measure", cvcsForegroundWindowClient,
         [](TFakeScreen& F) {
             F.Client = {INT32_MIN, 0, INT32_MAX, 9};
         }},
        {"a desktop too large to hold", cvcsScreen,
         [](TFakeScreen& F) {
             F.Desktop = {0, 0, 1 << 20, 1 << 20};
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Label);
        TFakeScreen fake;
        c.Break(fake);
        const int finishes = Events.FinishCount();
        IO->CaptureFromScreen(c.Source, crArrow);
        EXPECT_EQ(IO->GetCVBitmap()->GetWidth(), 3);
        EXPECT_EQ(IO->GetCVBitmap()->GetHeight(), 2);
        EXPECT_EQ(Events.FinishCount(), finishes + 1);
        EXPECT_TRUE(IO->GetAborting());
    }
    // A capture that reads its area clears what the failed one left.
    TFakeScreen fake;
    IO->CaptureFromScreen(cvcsScreen, crNone);
    EXPECT_FALSE(IO->GetAborting());
    EXPECT_NE(IO->GetCVBitmap()->GetWidth(), 3);
}

TEST_F(ScreenCapture, AnAsynchronousCaptureRunsOnAWorkerAndFinishesThroughTheView)
{
    TComponentPtr<TIOViewDouble> view = MakeComponent<TIOViewDouble>(nullptr);
    IO->SetAttachedCorvane(view.get());
    IO->SetAsyncMode(true);
    IO->CaptureFromScreen(cvcsScreen, crNone);
    IO->WaitThreads(false);
    int finishes = 0;
    for (const auto& posted : view->DeliverPosted())
        finishes += posted.Msg == CVM_FINISHWORK ? 1 : 0;
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(Events.FinishCount(), 0);
    EXPECT_EQ(MismatchWithScreen(*view->Picture, {0, 0}), "");
    EXPECT_EQ(view->Picture->GetWidth(), 64);
}

// The windows and the pointer are asked on the calling thread: the worker reads the area from the screen itself.
TEST_F(ScreenCapture, AnAsynchronousWindowCaptureFindsItsAreaOnTheCallingThread)
{
    TComponentPtr<TIOViewDouble> view = MakeComponent<TIOViewDouble>(nullptr);
    IO->SetAttachedCorvane(view.get());
    IO->SetAsyncMode(true);
    Fake.Maximized = true; // asked too, with the desktop at (0, 0) it takes nothing off
    struct TCase
    {
        TCVCSSource Source;
        TRect OnScreen;
    };
    for (const TCase c :
         {TCase{cvcsForegroundWindow, {10, 5, 40, 30}}, TCase{cvcsForegroundWindowClient, {12, 20, 40, 36}}}) {
        SCOPED_TRACE(std::to_string(c.Source));
        IO->CaptureFromScreen(c.Source, crArrow);
        IO->WaitThreads(false);
        view->DeliverPosted();
        EXPECT_FALSE(Fake.AskedOffThread);
        EXPECT_EQ(Fake.ReadFrom, qm::TCaptureWindow{0});
        EXPECT_EQ(Fake.ReadArea, c.OnScreen);
        ASSERT_EQ(view->Picture->GetWidth(), c.OnScreen.Right - c.OnScreen.Left);
        // The pointer at (20, 12) of the screen: the arrow's tip.
        const TPoint tip{20 - c.OnScreen.Left, 12 - c.OnScreen.Top};
        if (tip.Y >= 0) {
            const uint8_t* p = view->Picture->GetScanLine(tip.Y) + tip.X * 3;
            EXPECT_EQ((std::vector<int>{p[0], p[1], p[2]}), (std::vector<int>{0, 0, 0}));
        }
        EXPECT_EQ(MismatchWithScreen(*view->Picture, c.OnScreen.TopLeft(), {tip.X, tip.Y, tip.X + 32, tip.Y + 32}), "");
    }
}

} // namespace
} // namespace qm::test
