// Windows by handle: bounds and moves, scroll bars by the system's rules with and without a widget, the modal
// answer, and the printer's fresh device mode.
#include "platform/ui/controls/scroll_bar.h"
#include "platform/ui/printing/printer.h"
#include "platform/ui/windows/modal.h"
#include "platform/ui/windows/window.h"

#include <QScrollBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Handle-based calls act on TPlatformWindow objects living on the test's stack, and the checks
// read the outcome back through other handle calls, the window object or its Qt widget. Scroll bar
// state belongs to the window and exists before a widget does, so it is tested alone first and
// then mirrored in a QScrollBar. The modal answer is shared by the whole process, so the test that
// installs one also removes it. The printer test compares a device mode changed by hand with the
// one a new selection brings.
TEST(PlatformWindow, HandlesFindTheirWindowUntilItIsGone)
{
    // Declared outside the inner scope so that the value outlives its window and can be tried as a
    // stale handle.
    HWND handle = 0;
    {
        TPlatformWindow w;
        handle = w.GetHandle();
        EXPECT_NE(handle, 0u);
        EXPECT_EQ(FindPlatformWindow(handle), &w);
        TPlatformWindow other;
        EXPECT_NE(other.GetHandle(), handle);
    }
    EXPECT_EQ(FindPlatformWindow(handle), nullptr);
    EXPECT_EQ(FindPlatformWindow(0), nullptr);
    TRect r;
    // With the window gone, calls given its old handle report failure through their result.
    EXPECT_FALSE(GetWindowRect(handle, r));
    EXPECT_FALSE(SetWindowPos(handle, 0, 1, 1, 1, 1, 0));
    EXPECT_FALSE(SetScrollRange(handle, SB_HORZ, 0, 10, 1));
}

TEST(PlatformWindow, SetWindowPosMovesAndSizesAsTheFlagsSay)
{
    TPlatformWindow w;
    w.SetBounds(Rect(10, 20, 410, 320));
    // SWP_NOSIZE makes the two zero sizes irrelevant: the window keeps its 400 x 300, so its right
    // edge becomes 100 + 400 and its bottom 50 + 300.
    ASSERT_TRUE(SetWindowPos(w.GetHandle(), 0, 100, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
    TRect r;
    ASSERT_TRUE(GetWindowRect(w.GetHandle(), r));
    EXPECT_EQ(r, Rect(100, 50, 500, 350));
    // The reverse case: SWP_NOMOVE ignores the position 0, 0, and the edges become 100 + 30 and 50
    // + 40.
    ASSERT_TRUE(SetWindowPos(w.GetHandle(), 0, 0, 0, 30, 40, SWP_NOMOVE));
    EXPECT_EQ(w.GetBounds(), Rect(100, 50, 130, 90));
}

TEST(ScrollBarState, PageAndPositionStayInRange)
{
    struct Case
    {
        int32_t min, max;
        uint32_t page;
        int32_t pos;
        uint32_t expectedPage;
        int32_t expectedPos;
    };
    // The last position is max - (page - 1): 100 - 9 = 91 cuts the requested 95. A page of 500 is
    // first cut to the 101 positions of 0..100, which leaves 0 as the only position.
    const Case cases[] = {
        {0, 100, 10, 95, 10, 91},                            // the last position shows the last page
        {0, 100, 0, 150, 0, 100}, {0, 100, 500, 40, 101, 0}, // the page is at most the range
        {10, 20, 1, 5, 1, 10},    {5, 5, 3, 9, 1, 5},
        {20, 10, 0, 15, 0, 20}, // an inverted range keeps the position at its minimum
    };
    for (const Case& c : cases) {
        TScrollBarState s;
        SCROLLINFO si;
        si.fMask = SIF_ALL;
        si.nMin = c.min;
        si.nMax = c.max;
        si.nPage = c.page;
        si.nPos = c.pos;
        // SetInfo returns the position after clamping, not the one requested.
        EXPECT_EQ(s.SetInfo(si), c.expectedPos) << c.min << ".." << c.max << " page " << c.page;
        EXPECT_EQ(s.GetPage(), c.expectedPage);
    }
}

TEST(ScrollBarState, EachCallSetsOnlyWhatItNames)
{
    TPlatformWindow w;
    const HWND h = w.GetHandle();
    ASSERT_TRUE(SetScrollRange(h, SB_VERT, 0, 200, 1));
    // fMask names the page alone, so the range set just before has to survive this call.
    SCROLLINFO page;
    page.fMask = SIF_PAGE;
    page.nPage = 50;
    EXPECT_EQ(SetScrollInfo(h, SB_VERT, page, 1), 0);
    // The result is the position before the call, 0. The requested 170 is stored as 200 - (50 - 1)
    // = 151, which only the next call's result reveals.
    EXPECT_EQ(SetScrollPos(h, SB_VERT, 170, 0), 0);
    EXPECT_EQ(SetScrollPos(h, SB_VERT, 10, 0), 151) << "the previous position, kept in range";
    SCROLLINFO read;
    read.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(h, SB_VERT, read));
    EXPECT_EQ(read.nMin, 0);
    EXPECT_EQ(read.nMax, 200);
    EXPECT_EQ(read.nPage, 50u);
    EXPECT_EQ(read.nPos, 10);
    EXPECT_EQ(w.ScrollBar(SB_HORZ)->GetMax(), 100) << "the other bar is untouched";

    EXPECT_TRUE(EnableScrollBar(h, SB_BOTH, ESB_DISABLE_LTUP));
    EXPECT_EQ(w.ScrollBar(SB_HORZ)->GetDisabledArrows(), ESB_DISABLE_LTUP);
    EXPECT_EQ(w.ScrollBar(SB_VERT)->GetDisabledArrows(), ESB_DISABLE_LTUP);
    EXPECT_TRUE(ShowScrollBar(h, SB_HORZ, 0));
    EXPECT_FALSE(w.ScrollBar(SB_HORZ)->GetVisible());
    EXPECT_TRUE(w.ScrollBar(SB_VERT)->GetVisible());
    EXPECT_FALSE(ShowScrollBar(h, 7, 1)) << "no such bar";
}

TEST(ScrollBarState, FlatCallsSetTheSameBars)
{
    TPlatformWindow plain, flat;
    SetScrollRange(plain.GetHandle(), SB_CTL, 3, 90, 1);
    FlatSB_SetScrollRange(flat.GetHandle(), SB_CTL, 3, 90, 1);
    SetScrollPos(plain.GetHandle(), SB_CTL, 40, 1);
    FlatSB_SetScrollPos(flat.GetHandle(), SB_CTL, 40, 1);
    EnableScrollBar(plain.GetHandle(), SB_CTL, ESB_DISABLE_RTDN);
    FlatSB_EnableScrollBar(flat.GetHandle(), SB_CTL, ESB_DISABLE_RTDN);
    ShowScrollBar(plain.GetHandle(), SB_CTL, 0);
    FlatSB_ShowScrollBar(flat.GetHandle(), SB_CTL, 0);
    const TScrollBarState& a = *plain.ScrollBar(SB_CTL);
    const TScrollBarState& b = *flat.ScrollBar(SB_CTL);
    EXPECT_EQ(a.GetMin(), b.GetMin());
    EXPECT_EQ(a.GetMax(), b.GetMax());
    EXPECT_EQ(a.GetPos(), b.GetPos());
    EXPECT_EQ(a.GetDisabledArrows(), b.GetDisabledArrows());
    EXPECT_EQ(a.GetVisible(), b.GetVisible());
    // The comparisons above would also hold if both families of calls did nothing; the known
    // position rules that out.
    EXPECT_EQ(b.GetPos(), 40);
}

TEST(ScrollBarState, TheWidgetIsMadeOnDemandAndFollowsTheState)
{
    TPlatformWindow w;
    w.SetBounds(Rect(0, 0, 300, 200));
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    si.nMax = 99;
    si.nPage = 20;
    si.nPos = 30;
    // Set while no widget exists, so the values checked below must be carried over when the widget
    // is made.
    SetScrollInfo(w.GetHandle(), SB_HORZ, si, 1);

    QWidget* widget = w.HandleNeeded();
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(w.HandleNeeded(), widget);
    EXPECT_EQ(widget->geometry(), QRect(0, 0, 300, 200));
    QScrollBar* horizontal = nullptr;
    for (QScrollBar* bar : widget->findChildren<QScrollBar*>())
        if (bar->orientation() == Qt::Horizontal)
            horizontal = bar;
    ASSERT_NE(horizontal, nullptr);
    EXPECT_EQ(horizontal->maximum(), 80); // the thumb's last position: 99 - (20 - 1)
    EXPECT_EQ(horizontal->pageStep(), 20);
    EXPECT_EQ(horizontal->value(), 30);

    // From here on the widget exists, and a change of state has to reach it at once. 55 lies below
    // the last position 80 and is not cut.
    SetScrollPos(w.GetHandle(), SB_HORZ, 55, 1);
    EXPECT_EQ(horizontal->value(), 55);
    SetWindowPos(w.GetHandle(), 0, 7, 9, 0, 0, SWP_NOSIZE);
    EXPECT_EQ(widget->geometry().topLeft(), QPoint(7, 9));
}

TEST(ModalAnswer, ATestAnswersInPlaceOfTheUser)
{
    TObject window;
    EXPECT_FALSE(qm::AnswerModally(window).has_value());
    TObject* seen = nullptr;
    // The lambda holds a reference to the local variable, so it must not stay installed after this
    // test returns.
    qm::SetModalAnswer([&seen](TObject& w) {
        seen = &w;
        return mrOk;
    });
    EXPECT_EQ(qm::AnswerModally(window), mrOk);
    EXPECT_EQ(seen, &window);
    qm::SetModalAnswer(nullptr);
    EXPECT_FALSE(qm::AnswerModally(window).has_value());
}

TEST(PrinterSelection, APrinterSelectedWithoutADeviceModeTakesAFreshOne)
{
    TPrinter printer;
    std::string device, driver, port;
    TDeviceMode fresh;
    // Reads the current selection before anything is changed; the names select the same printer
    // again, and the mode is the yardstick for the last checks.
    printer.GetPrinter(device, driver, port, fresh);
    printer.SetCopies(4);
    printer.DeviceMode().PaperSize = DMPAPER_A3 + DMPAPER_A4; // a paper no default has
    TDeviceMode kept;
    printer.GetPrinter(device, driver, port, kept);
    EXPECT_EQ(kept.Copies, 4);

    printer.SetPrinter(device, driver, port, &kept);
    EXPECT_EQ(printer.GetCopies(), 4);
    // A null device mode discards the edits: both the four copies and the odd paper size must be
    // gone, although the printer is the same.
    printer.SetPrinter(device, driver, port, nullptr);
    EXPECT_EQ(printer.GetCopies(), fresh.Copies);
    EXPECT_EQ(printer.DeviceMode().PaperSize, fresh.PaperSize);
}

} // namespace
