// The library's scroll-bar calls: the plain and the flat form of each reach the same bar.
#include "platform/ui/controls/scroll_bar_calls.h"

#include "platform/ui/windows/window.h"

#include <gtest/gtest.h>

namespace {

// Makes the same calls on a new window's vertical bar, first in the plain form and then in the
// flat one, and reads the window's own bar state to see that both reach it.
TEST(ScrollWrappers, PlainAndFlatReachTheSameBar)
{
    for (const bool flat : {false, true}) {
        TPlatformWindow window;
        const HWND h = window.GetHandle();
        ASSERT_TRUE(CVSetScrollRange(h, SB_VERT, 0, 300, 1, flat));
        EXPECT_EQ(CVSetScrollPos(h, SB_VERT, 120, 1, flat), 0);
        // The call returns the position, still 120, and not the page size.
        EXPECT_EQ(CVSetSBPageSize(h, SB_VERT, 100, true, flat), 120) << "the page alone changes";
        const TScrollBarState& bar = *window.ScrollBar(SB_VERT);
        EXPECT_EQ(bar.GetPage(), 100u);
        EXPECT_EQ(bar.GetMax(), 300);
        SCROLLINFO all;
        all.fMask = SIF_ALL;
        all.nMin = 10;
        all.nMax = 20;
        all.nPage = 5;
        all.nPos = 50;
        // With a page of 5 in the range 10 to 20 the last position is 20 - 5 + 1 = 16, so 50 is
        // held there.
        EXPECT_EQ(CVSetScrollInfo(h, SB_VERT, all, 0, flat), 16);
        EXPECT_TRUE(CVEnableScrollBar(h, SB_VERT, ESB_DISABLE_BOTH, flat));
        EXPECT_EQ(bar.GetDisabledArrows(), ESB_DISABLE_BOTH);
        EXPECT_TRUE(CVShowScrollBar(h, SB_VERT, 0, flat));
        EXPECT_FALSE(bar.GetVisible());
        EXPECT_FALSE(CVSetScrollRange(0, SB_VERT, 0, 1, 1, flat)) << "no window";
    }
}

} // namespace
