// The picture view's transitions, delayed replay and navigator, driven through the view as an application would.
#include "platform/ui/windows/timer.h"
#include "tests/view/test_clock.h"
#include "tests/view/view_fixture.h"
#include "view/picture/corvane_view.h"
#include "view/picture/post_frames.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using qm::test::TestClock;
using qm::test::TViewOnForm;

// The source picture's first pixel carries a number, so that the frame a target shows tells when it was recorded.
void Stamp(TCorvaneView& View, uint8_t Value)
{
    View.GetCVBitmap()->GetScanLine(0)[0] = Value;
}

uint8_t StampOf(TCorvaneView& View)
{
    return View.GetCVBitmap()->GetScanLine(0)[0];
}

TEST(ViewTransitions, ATransitionRunsBetweenTheOldAndTheNewLookAndStopsOnResize)
{
    TestClock clock;
    TViewOnForm<> v(120, 90);
    v.Picture(60, 40);
    v->PrepareTransition();
    v.Picture(30, 20);
    v->RunTransition(cvttCrossDissolve, 0);
    ASSERT_TRUE(v->GetTransitionRunning());
    EXPECT_EQ(v->GetTransitionEffects().Duration, 1u); // a duration of 0 plays for 1 ms
    EXPECT_EQ(v->GetPaintLock(), 1);
    EXPECT_EQ(v->GetTransitionEffects().PanZoomSource, v->GetCVBitmap());
    v->SetBounds(0, 0, 100, 80);
    EXPECT_FALSE(v->GetTransitionRunning());
    EXPECT_EQ(v->GetPaintLock(), 0);

    v->PrepareTransition();
    v->RunTransition(cvttFadeIn, 500);
    ASSERT_TRUE(v->GetTransitionRunning());
    v->Blank();
    EXPECT_FALSE(v->GetTransitionRunning());
    v->AbortTransition(); // nothing left to stop
    EXPECT_EQ(v->GetPaintLock(), 0);
}

TEST(ViewTransitions, PanZoomRectanglesKeepTheClientsProportionsWhileAsked)
{
    TViewOnForm<> v(200, 200);
    v.Picture(256, 256);
    v->SetTransitionStartRect(TRect{0, 0, 100, 50});
    EXPECT_EQ(v->GetTransitionStartRect(), (TRect{0, -25, 100, 75}));
    v->SetTransitionRectMaintainAspectRatio(false);
    v->SetTransitionEndRect(TRect{0, 0, 100, 50});
    EXPECT_EQ(v->GetTransitionEndRect(), (TRect{0, 0, 100, 50}));
    v->SetTransitionRectMaintainAspectRatio(true); // both stored rectangles are widened at once
    EXPECT_EQ(v->GetTransitionEndRect(), (TRect{0, -25, 100, 75}));
}

TEST(ViewTransitions, ADelayedReplayShowsWhatWasRecordedDelayEarlier)
{
    TestClock clock;
    TViewOnForm<> source(64, 48);
    TViewOnForm<> target(64, 48);
    source.Picture(16, 16);
    target.Picture(8, 8);
    source->BeginPostFrames(&*target, 1000, 100);
    ASSERT_EQ(source->GetPostFramesCount(), 1);
    TCVPostFramesTarget& link = *source->GetPostFrames(0);
    EXPECT_EQ(link.GetRingSize(), 12);
    for (int32_t tick = 1; tick <= 10; ++tick) {
        Stamp(*source, static_cast<uint8_t>(tick));
        qm::FireTimer(*link.GetTimer());
        EXPECT_EQ(target->GetCVBitmap()->GetWidth(), 8) << "tick " << tick; // not yet: 1000 ms is not past
    }
    Stamp(*source, 11);
    qm::FireTimer(*link.GetTimer());
    EXPECT_EQ(target->GetCVBitmap()->GetWidth(), 16);
    EXPECT_EQ(StampOf(*target), 1);
    Stamp(*source, 12);
    qm::FireTimer(*link.GetTimer());
    EXPECT_EQ(StampOf(*target), 2);

    // A second link to the same target replaces the first.
    source->BeginPostFrames(&*target, 200, 100);
    ASSERT_EQ(source->GetPostFramesCount(), 1);
    EXPECT_EQ(source->GetPostFrames(0)->GetRingSize(), 4);
    // No interval, no replay; a negative delay counts as none.
    source->BeginPostFrames(&*target, 300, 0);
    EXPECT_EQ(source->GetPostFramesCount(), 1);
    source->BeginPostFrames(&*target, -50, 10);
    EXPECT_EQ(source->GetPostFrames(0)->Delay, 0);
    EXPECT_EQ(source->GetPostFrames(0)->GetRingSize(), 2);
    source->EndPostFrames(&*target);
    EXPECT_EQ(source->GetPostFramesCount(), 0);
}

TEST(ViewTransitions, AReplayEndsWhenItsTargetIsFreed)
{
    TestClock clock;
    TViewOnForm<> source(64, 48);
    source.Picture(16, 16);
    auto form = MakeComponent<TForm>(nullptr);
    auto* target = TComponent::Create<TCorvaneView>(form.get());
    source->BeginPostFrames(target, 0, 10);
    ASSERT_EQ(source->GetPostFramesCount(), 1);
    form.reset(); // frees the target with its form
    EXPECT_EQ(source->GetPostFramesCount(), 0);
}

TEST(ViewTransitions, TheNavigatorFollowsTheViewAndMovesItWithoutLooping)
{
    TViewOnForm<> v(100, 80);
    TViewOnForm<> nav(60, 60);
    v.Picture(256, 200);
    v->SetZoom(100);
    v->SetNavigator(&*nav);
    EXPECT_EQ(nav->GetCVBitmap(), v->GetCVBitmap());
    EXPECT_TRUE(nav->GetMouseInteract().Contains(miSelect));
    EXPECT_EQ(nav->GetSelectionBase(), cvsbBitmap);
    // The navigator selects the visible part: the client's picture pixels (inside the scroll bars) at the origin.
    EXPECT_EQ(nav->GetSelX1(), 0);
    EXPECT_EQ(nav->GetSelY1(), 0);
    EXPECT_EQ(nav->GetSelectionFixedWidth(), v->GetClientWidth());
    EXPECT_EQ(nav->GetSelectionFixedHeight(), v->GetClientHeight());

    v->SetViewXY(40, 30);
    EXPECT_EQ(nav->GetSelX1(), 40);
    EXPECT_EQ(nav->GetSelY1(), 30);

    // Moving the navigator's rectangle (as a drag does) scrolls the view.
    nav->MoveSelection(20, 10);
    nav->DoSelectionChanging();
    EXPECT_EQ(v->GetViewX(), 60);
    EXPECT_EQ(v->GetViewY(), 40);
    EXPECT_EQ(nav->GetSelX1(), 60);

    v->SetNavigator(nullptr);
    EXPECT_NE(nav->GetCVBitmap(), v->GetCVBitmap());
}

TEST(ViewTransitions, FreeingTheNavigatorUnlinksIt)
{
    TViewOnForm<> v(100, 80);
    v.Picture(128, 128);
    auto form = MakeComponent<TForm>(nullptr);
    auto* nav = TComponent::Create<TCorvaneView>(form.get());
    nav->SetParent(form.get());
    nav->SetBounds(0, 0, 64, 64);
    nav->HandleNeeded();
    v->SetNavigator(nav);
    form.reset();
    EXPECT_EQ(v->GetNavigator(), nullptr);
    v->SetViewXY(10, 10); // keeps working
    v->Update();
    EXPECT_EQ(v->GetViewX(), 10);
}

} // namespace
