// The track bar: the position held in the range by program, keys and the slider's drags, one OnChange per change.
#include "platform/ui/controls/track_bar.h"

#include <QSlider>

#include <gtest/gtest.h>

#include <climits>

namespace {

// Drives a track bar by program, by keys and through its QSlider, and compares the position after
// each step with the one expected. Whatever the source, the position must end inside the range.
// OnChange is expected once for a real change and not at all when the value stays as it was.
TEST(TrackBar, ThePositionStaysInTheRangeAndEachChangeIsReportedOnce)
{
    auto bar = MakeComponent<TTrackBar>(nullptr);
    std::vector<int32_t> seen;
    bar->OnChange = [&](TObject*) { seen.push_back(bar->GetPosition()); };
    bar->SetMin(-100);
    bar->SetMax(100);
    EXPECT_TRUE(seen.empty()) << "a wider range leaves the position";
    bar->SetPosition(300);
    // The first call was held to 100, so this one changes nothing and adds no second 100 to the
    // list.
    bar->SetPosition(300);
    bar->SetPosition(-7);
    // The position -7 lies above the new maximum and is pulled down to -20, which counts as a
    // change and is reported.
    bar->SetMax(-20); // the range shrinks past the position, and the minimum stays below the maximum
    EXPECT_EQ(seen, (std::vector<int32_t>{100, -7, -20}));
    EXPECT_EQ(bar->GetMin(), -100);
    bar->SetMin(10);
    EXPECT_EQ(bar->GetMax(), 10) << "a minimum above the maximum raises it";
    EXPECT_EQ(bar->GetPosition(), 10);
}

TEST(TrackBar, KeysStepByTheLineAndPageSizesAndStopAtTheEnds)
{
    auto bar = MakeComponent<TTrackBar>(nullptr);
    bar->SetMax(20);
    bar->SetLineSize(3);
    bar->SetPageSize(8);
    // Each row starts where the one before ended: page steps go 3, 11, 19, then 27 is held to 20,
    // and a page back gives 12.
    const struct
    {
        uint16_t Key;
        int32_t Position;
    } steps[] = {{VK_RIGHT, 3}, {VK_DOWN, 6},   {VK_LEFT, 3}, {VK_NEXT, 11}, {VK_NEXT, 19},
                 {VK_NEXT, 20}, {VK_PRIOR, 12}, {VK_HOME, 0}, {VK_UP, 0},    {VK_END, 20}};
    for (const auto& s : steps) {
        uint16_t key = s.Key;
        bar->KeyDown(key, {});
        EXPECT_EQ(bar->GetPosition(), s.Position) << "key " << s.Key;
    }
}

TEST(TrackBar, KeyStepsNearTheIntegerLimitsStopAtTheEnds)
{
    auto bar = MakeComponent<TTrackBar>(nullptr);
    bar->SetMin(INT32_MIN);
    bar->SetMax(INT32_MAX);
    bar->SetLineSize(5);
    bar->SetPageSize(INT32_MAX);
    // Most rows would leave the 32-bit range if the step were simply added. The last two just fit
    // and must come out exact: -1 + INT32_MAX is INT32_MAX - 1.
    const struct
    {
        int32_t From;
        uint16_t Key;
        int32_t Position;
    } steps[] = {{INT32_MAX - 2, VK_RIGHT, INT32_MAX}, {INT32_MAX, VK_NEXT, INT32_MAX},
                 {INT32_MIN + 2, VK_LEFT, INT32_MIN},  {INT32_MIN, VK_PRIOR, INT32_MIN},
                 {-1, VK_NEXT, INT32_MAX - 1},         {0, VK_PRIOR, -INT32_MAX}};
    for (const auto& s : steps) {
        // Every row sets its own start, so unlike the steps above the rows do not depend on their
        // order.
        bar->SetPosition(s.From);
        uint16_t key = s.Key;
        bar->KeyDown(key, {});
        EXPECT_EQ(bar->GetPosition(), s.Position) << "from " << s.From << " key " << s.Key;
    }
}

TEST(TrackBar, TheSliderShowsThePositionAndADragComesBack)
{
    auto bar = MakeComponent<TTrackBar>(nullptr);
    bar->SetMin(-255);
    bar->SetMax(255);
    bar->SetFrequency(10);
    bar->SetPosition(40);
    bar->HandleNeeded();
    auto* slider = dynamic_cast<QSlider*>(bar->GetClientWidget());
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->minimum(), -255);
    EXPECT_EQ(slider->maximum(), 255);
    EXPECT_EQ(slider->value(), 40);
    EXPECT_EQ(slider->tickInterval(), 10);
    int32_t changes = 0;
    bar->OnChange = [&](TObject*) { ++changes; };
    // QSlider signals a new value for this call as it does for a drag, so the bar must take it
    // over and report it.
    slider->setValue(-60);
    EXPECT_EQ(bar->GetPosition(), -60);
    EXPECT_EQ(changes, 1);
    bar->SetPosition(5);
    EXPECT_EQ(slider->value(), 5);
    EXPECT_EQ(changes, 2) << "showing the program's position is not reported again";
}

} // namespace
