// The picture view's scroll messages, mouse wheel and smooth scrolling.
#include "view/picture/corvane_view.h"

#include "platform/base/exceptions.h"
#include "platform/gfx/system_metrics.h"
#include "platform/ui/controls/scroll_bar.h"
#include "platform/ui/windows/timer.h"
#include "view/view_fixture.h"

#include <QScrollBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using qm::test::TViewOnForm;

// Packs the parameter as the scroll messages carry it: the code in the low word, the thumb
// position in the high word. The thumb therefore has 16 bits; a bit above those is shifted out.
WPARAM ScrollParam(int32_t Code, int32_t Thumb = 0)
{
    return static_cast<WPARAM>(static_cast<uint32_t>(Thumb) << 16 | static_cast<uint32_t>(Code));
}

// The delta goes into the high word as a signed 16-bit value, so -120 becomes 0xFF88 there, and
// the low word holds the key flags.
WPARAM WheelParam(int32_t Delta, bool Ctrl = false)
{
    return static_cast<WPARAM>(static_cast<uint32_t>(static_cast<uint16_t>(Delta)) << 16 | (Ctrl ? MK_CONTROL : 0));
}

// Manual timers for one test.
class ManualTimersAndButtons
{
public:
    // The manual mode is shared state outside the view, so the destructor has to undo it even when
    // an ASSERT leaves the test early.
    ManualTimersAndButtons() { qm::SetTimersManual(true); }
    ~ManualTimersAndButtons()
    {
        qm::SetTimersManual(false);
        qm::SetMouseButtonsDown(std::nullopt);
    }
    ManualTimersAndButtons(const ManualTimersAndButtons&) = delete;
    ManualTimersAndButtons& operator=(const ManualTimersAndButtons&) = delete;
};

TEST(ViewScroll, TheWheelZoomsByEightPercentAboutTheCentreByDefault)
{
    struct Case
    {
        double From;
        int32_t Delta;
        double To;
    };
    // A positive delta zooms out. 8 % of 200 is 16, giving 184; from 10 the exact result would be
    // 9.2, and the expected 9 shows that whole percents come out.
    const Case cases[] = {{100, 120, 92}, {10, 120, 9}, {100, -120, 108}, {200, 120, 184}};
    for (const Case& c : cases) {
        TViewOnForm v(200, 200);
        v.Picture(100, 100);
        v->SetZoom(c.From);
        v->Perform(WM_MOUSEWHEEL, WheelParam(c.Delta), 0);
        EXPECT_DOUBLE_EQ(v->GetZoomX(), c.To) << c.From << " " << c.Delta;
    }
}

TEST(ViewScroll, TheZoomEventsMayChangeTheWheelZoom)
{
    TViewOnForm v(200, 200);
    v.Picture(100, 100);
    double asked = 0;
    // The handler gets the proposed zoom by reference, and what it leaves there is applied: 92
    // comes in, 50 goes out.
    v->OnZoomOut = [&](TObject*, double& z) {
        asked = z;
        z = 50;
    };
    v->DoMouseWheelScroll(120, 0, 0, false);
    EXPECT_DOUBLE_EQ(asked, 92);
    EXPECT_DOUBLE_EQ(v->GetZoomX(), 50);

    // The handler sees the saved selection base (the application's while a mouse handler forces its own), and
    // the view's base is back once the handler is done, also when it raises.
    v->SetSelectionBase(cvsbBitmap);
    // Starts with a value other than the expected one, so the check below cannot pass unless the
    // handler ran.
    TCVSelectionBase seen = cvsbBitmap;
    v->OnZoomIn = [&](TObject*, double&) {
        seen = v->GetSelectionBase();
        throw Exception("handler failed");
    };
    EXPECT_THROW(v->DoMouseWheelScroll(-120, 0, 0, false), Exception);
    EXPECT_EQ(seen, cvsbClientArea);
    EXPECT_EQ(v->GetSelectionBase(), cvsbBitmap);
    v->OnZoomIn = nullptr;
    v->SetAutoFit(true);
    const double fitted = v->GetZoomX();
    // The zoom-out handler is still attached and would set 50, so an unchanged zoom also shows
    // that its answer was not applied.
    v->DoMouseWheelScroll(120, 0, 0, false);
    EXPECT_DOUBLE_EQ(v->GetZoomX(), fitted) << "an automatic fit ignores the wheel";
}

TEST(ViewScroll, TheWheelScrollsByAbsoluteStepsAndSidewaysWithCtrl)
{
    TViewOnForm v(200, 200);
    v.Picture(300, 300);
    v->SetZoom(300);
    // A reference to the view's own parameters: the assignments below act on the next wheel call
    // without a setter.
    TCVMouseWheelParams& p = *v->GetMouseWheelParams();
    p.Action = cvmwVScroll;
    p.Variation = cvmwAbsolute;
    p.Value = 8;
    v->SetViewXY(100, 100);
    v->DoMouseWheelScroll(-120, 0, 0, false);
    EXPECT_EQ(v->GetViewY(), 124) << "8 picture rows of 3 zoomed pixels down";
    EXPECT_EQ(v->GetViewX(), 100);
    v->DoMouseWheelScroll(-120, 0, 0, true);
    EXPECT_EQ(v->GetViewX(), 124) << "Ctrl scrolls right instead";
    p.Variation = cvmwPercentage;
    v->DoMouseWheelScroll(120, 0, 0, false);
    EXPECT_EQ(v->GetViewY(), 124 - 15) << "8 % of the 183 client rows, rounded";
    // The same delta of 120 now scrolls down, which takes back the 15 rows: 109 + 15 = 124.
    p.InvertWheel = true;
    v->DoMouseWheelScroll(120, 0, 0, false);
    EXPECT_EQ(v->GetViewY(), 124);
}

TEST(ViewScroll, LineAndPageSteps)
{
    struct Case
    {
        double Zoom;
        // In picture pixels; -1 selects the default, which is one picture pixel for a line (at
        // least one screen pixel, so 1 at 50 %) and the client height for a page. A step of 3 at
        // 400 % moves 12 screen pixels.
        int32_t LineStep, PageStep;
        int32_t Line, Page;
    };
    // The client is 183 rows high with both bars.
    const Case cases[] = {{50, -1, -1, 1, 183}, {400, -1, -1, 4, 183}, {400, 3, 2, 12, 8}, {100, -1, 10, 1, 10}};
    for (const Case& c : cases) {
        TViewOnForm v(200, 200);
        v.Picture(2000, 2000);
        v->SetZoom(c.Zoom);
        v->GetVScrollBarParams()->LineStep = c.LineStep;
        v->GetVScrollBarParams()->PageStep = c.PageStep;
        // Starts away from the top, so that the steps up are not cut off at 0. Even at 50 % the
        // picture is 1000 rows high, which leaves room for a page of 183 below.
        v->SetViewXY(0, 200);
        SCOPED_TRACE(c.Zoom);
        v->Perform(WM_VSCROLL, ScrollParam(SB_LINEDOWN), 0);
        EXPECT_EQ(v->GetViewY(), 200 + c.Line);
        v->Perform(WM_VSCROLL, ScrollParam(SB_LINEUP), 0);
        EXPECT_EQ(v->GetViewY(), 200);
        v->Perform(WM_VSCROLL, ScrollParam(SB_PAGEDOWN), 0);
        EXPECT_EQ(v->GetViewY(), 200 + c.Page);
        v->Perform(WM_VSCROLL, ScrollParam(SB_PAGEUP), 0);
        EXPECT_EQ(v->GetViewY(), 200);
    }
}

TEST(ViewScroll, EndsAndTheThumb)
{
    TViewOnForm v(200, 200);
    v.Picture(1000, 1000);
    int32_t mx = 0, my = 0;
    v->GetMaxViewXY(mx, my);
    v->Perform(WM_HSCROLL, ScrollParam(SB_BOTTOM), 0);
    EXPECT_EQ(v->GetViewX(), mx);
    v->Perform(WM_HSCROLL, ScrollParam(SB_TOP), 0);
    EXPECT_EQ(v->GetViewX(), 0);

    // The thumb's 65536 positions span the client height plus the largest origin, not the largest
    // origin alone. For a sum of 1000, position 20000 gives 305.18, so row 305.
    const double scale = (v->GetClientHeight() + my) / 65536.0;
    v->GetVScrollBarParams()->Tracking = false;
    v->Perform(WM_VSCROLL, ScrollParam(SB_THUMBTRACK, 20000), 0);
    EXPECT_EQ(v->GetViewY(), 0) << "tracking is off: dragging does not scroll";
    // The final position applies even with tracking off; only the messages during the drag are
    // ignored.
    v->Perform(WM_VSCROLL, ScrollParam(SB_THUMBPOSITION, 20000), 0);
    EXPECT_EQ(v->GetViewY(), static_cast<int32_t>(std::nearbyint(20000 * scale)));
    v->GetVScrollBarParams()->Tracking = true;
    v->Perform(WM_VSCROLL, ScrollParam(SB_THUMBTRACK, 10000), 0);
    EXPECT_EQ(v->GetViewY(), static_cast<int32_t>(std::nearbyint(10000 * scale)));
    const int32_t y = v->GetViewY();
    v->Perform(WM_VSCROLL, ScrollParam(SB_ENDSCROLL), 0);
    EXPECT_EQ(v->GetViewY(), y);
}

TEST(ViewScroll, TheWindowsOwnBarsScrollTheView)
{
    TViewOnForm v(200, 200);
    v.Picture(1000, 1000);
    QScrollBar* horizontal = nullptr;
    // The bars are looked up as Qt children of the frame, so the actions below take the path of a
    // user's click instead of a message sent by the test.
    for (QScrollBar* bar : v->GetWindow()->FrameWidget()->findChildren<QScrollBar*>())
        if (bar->orientation() == Qt::Horizontal)
            horizontal = bar;
    ASSERT_NE(horizontal, nullptr);
    horizontal->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(v->GetViewX(), v->GetClientWidth()) << "a page to the right";
    horizontal->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(v->GetViewX(), v->GetClientWidth() - 1);
    horizontal->triggerAction(QAbstractSlider::SliderToMaximum);
    int32_t mx = 0, my = 0;
    v->GetMaxViewXY(mx, my);
    EXPECT_EQ(v->GetViewX(), mx);
}

TEST(ViewScroll, SmoothScrollingCoversAnEighthOfTheRestPerStep)
{
    // Declared before the view, so it is destroyed after it and the timers stay manual for the
    // view's whole life.
    const ManualTimersAndButtons manual;
    TViewOnForm v(200, 200);
    v.Picture(1000, 1000);
    v->SetSmoothScrollValue(0);
    v->SetViewXYSmooth(80, 40);
    EXPECT_EQ(v->GetViewX(), 80) << "a divisor of 0 moves at once";
    EXPECT_EQ(v->GetSmoothScrollTimer(), nullptr);

    // The divisor of 8 leaves seven eighths of the way after a step: 80 - 10 = 70 and 40 - 5 = 35.
    v->SetSmoothScrollValue(8);
    v->SetViewXYSmooth(0, 0);
    EXPECT_EQ(v->GetViewX(), 70) << "the first step runs at once";
    EXPECT_EQ(v->GetViewY(), 35);
    TTimer* timer = v->GetSmoothScrollTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->GetInterval(), 30u);
    qm::FireTimer(*timer);
    EXPECT_EQ(v->GetViewX(), 61); // 70 - 70 / 8, rounded
    EXPECT_EQ(v->GetViewY(), 31); // 35 - 35 / 8 = 30.625

    qm::SetMouseButtonsDown(qm::kLeftButton);
    qm::FireTimer(*timer);
    EXPECT_EQ(v->GetSmoothScrollTimer(), nullptr) << "pressing the left button stops it";
    const int32_t stopped = v->GetViewX();
    // The override must go before the next scroll, or the button still held would stop that one
    // too.
    qm::SetMouseButtonsDown(std::nullopt);

    // An eighth of 2 is 0.25, which rounds to no movement, so X can stay short of its target; the
    // vertical way to 0 keeps the timer busy. Only the timer's end is checked, not the place
    // reached.
    v->SetViewXYSmooth(stopped + 2, 0);
    // The timer is fetched anew for each step because the view drops it when done. The limit of 50
    // turns a scroll that never settles into a failure instead of a hang.
    for (int32_t i = 0; i < 50 && v->GetSmoothScrollTimer() != nullptr; ++i)
        qm::FireTimer(*v->GetSmoothScrollTimer());
    EXPECT_EQ(v->GetSmoothScrollTimer(), nullptr) << "the timer goes when the origin stops moving";
}

} // namespace
