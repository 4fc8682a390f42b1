// Playing the thumbnail view's images as frames: the timer's interval, looping or stopping at the end, an empty
// view, the display mode and selection kept for when playback stops, and transitions between single frames.
#include "platform/ui/windows/timer.h"
#include "tests/view/thumbnails/thumbnail_test_support.h"
#include "view/thumbnails/thumbnail_view.h"
#include "view/view_fixture.h"
#include "view/view_test_util.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using qm::test::Pixel24;
using TThumbsOnForm = qm::test::TViewOnForm<TCorvaneMView>;

// The three differ in every byte, so one pixel read from the back buffer tells which frame was
// painted.
constexpr TColor kFrameColours[] = {0x2040C0, 0x30A050, 0xC08010};

// A view on a form with three frames of different colours, each recording the frames it is told of.
struct TPlayer
{
    // The pictures are 60 x 40, so a single frame painted at 0, 0 has its centre at 30, 20, the
    // pixel the tests read.
    TPlayer() : v(250, 180)
    {
        qm::test::AppendSolidImages(*v, 3, 60, 40, {kFrameColours[0], kFrameColours[1], kFrameColours[2]});
        // The handler keeps the address of this object, so a TPlayer has to stay where it was
        // built.
        v->OnPlayFrame = [this](TObject*, int32_t frame) { played.push_back(frame); };
    }

    // Fires the playback timer by hand, so each call is one step of playback and no test waits for
    // real time.
    void Tick() { qm::FireTimer(*v->GetPlaybackTimer()); }

    TThumbsOnForm v;
    std::vector<int32_t> played;
};

TEST(ThumbnailPlayback, FramesFollowEachOtherAtTheirDelaysAndLoop)
{
    TPlayer p;
    // Only frame 1 gets a delay; the others stay at 0. Reading 10 and then 40 shows that the
    // interval is set anew for each frame.
    p.v->SetImageDelayTime(1, 40);
    // Selected before playback starts, so that there is a selection to hide and, at the end, to
    // bring back.
    p.v->SetSelectedItem(2);
    p.v->SetPlaying(true);
    EXPECT_TRUE(p.v->GetPlaying());
    EXPECT_EQ(p.v->GetDisplayMode(), mdSingle);
    EXPECT_EQ(p.v->GetSelectedItem(), -1) << "playback shows no selection";
    EXPECT_EQ(p.v->GetPlayTimer(), 1);
    EXPECT_TRUE(p.v->GetPlaybackTimer()->GetActive());
    EXPECT_EQ(p.v->GetPlaybackTimer()->GetInterval(), 10U) << "a delay of 0 plays at 10 ms";
    EXPECT_EQ(Pixel24(*p.v->GetBackBuffer(), 30, 20), kFrameColours[0]) << "frame 0 is painted at 0, 0";

    p.Tick();
    EXPECT_EQ(p.v->GetPlaybackTimer()->GetInterval(), 40U) << "frame 1's own delay";
    EXPECT_EQ(Pixel24(*p.v->GetBackBuffer(), 30, 20), kFrameColours[1]);
    // SetPlaying has already shown frame 0 and told the handler. The four ticks therefore add 1,
    // 2, 0 and 1, the third of them wrapping round, which makes five entries.
    p.Tick();
    p.Tick();
    p.Tick();
    EXPECT_EQ(p.played, (std::vector<int32_t>{0, 1, 2, 0, 1}));
    EXPECT_TRUE(p.v->GetPlaying()) << "PlayLoop starts over";

    p.v->SetPlaying(false);
    EXPECT_FALSE(p.v->GetPlaybackTimer()->GetActive());
    EXPECT_EQ(p.v->GetPlayTimer(), 0);
    EXPECT_EQ(p.v->GetDisplayMode(), mdGrid) << "the mode before playback comes back";
    EXPECT_EQ(p.v->GetSelectedItem(), 2) << "and so does the selection";
}

TEST(ThumbnailPlayback, WithoutLoopTheLastFrameEndsPlayback)
{
    TPlayer p;
    p.v->SetPlayLoop(false);
    p.v->SetPlaying(true);
    // Two ticks are enough for three frames, since starting shows frame 0. The step that shows
    // frame 2 also ends playback, without a third tick.
    p.Tick();
    p.Tick();
    EXPECT_EQ(p.played, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_FALSE(p.v->GetPlaying());
    EXPECT_FALSE(p.v->GetPlaybackTimer()->GetActive()) << "no timer after the last frame";
    EXPECT_EQ(Pixel24(*p.v->GetBackBuffer(), 30, 20), kFrameColours[2]) << "the last frame stays shown";
}

TEST(ThumbnailPlayback, AModeSetDuringPlaybackWaitsForItsEnd)
{
    TPlayer p;
    // The mode before playback is the one playback itself uses, so mdGrid at the end can only come
    // from the call made while playing.
    p.v->SetDisplayMode(mdSingle);
    p.v->SetPlaying(true);
    p.v->SetDisplayMode(mdGrid);
    EXPECT_EQ(p.v->GetDisplayMode(), mdSingle) << "playback keeps single frames";
    p.Tick();
    EXPECT_EQ(p.v->GetDisplayMode(), mdSingle);
    p.v->SetPlaying(false);
    EXPECT_EQ(p.v->GetDisplayMode(), mdGrid) << "the mode set during playback";
}

TEST(ThumbnailPlayback, AnEmptyViewPlaysNothingUntilImagesComeAndPlaybackStartsAgain)
{
    TThumbsOnForm v(250, 180);
    std::vector<int32_t> played;
    v->OnPlayFrame = [&](TObject*, int32_t frame) { played.push_back(frame); };
    // Playing is switched on even though there is no frame to show; the timer stays idle and the
    // handler is not called.
    v->SetPlaying(true);
    EXPECT_TRUE(v->GetPlaying());
    EXPECT_FALSE(v->GetPlaybackTimer()->GetActive());
    EXPECT_TRUE(played.empty());

    qm::test::AppendSolidImages(*v, 2, 60, 40, {0x2040C0});
    EXPECT_FALSE(v->GetPlaying()) << "adding an image stops playback";
    // Playback does not resume by itself after the append. Asked again, it starts at frame 0 and
    // reports it at once, before any tick.
    v->SetPlaying(true);
    EXPECT_EQ(played, (std::vector<int32_t>{0}));
    EXPECT_TRUE(v->GetPlaybackTimer()->GetActive());
}

TEST(ThumbnailPlayback, ChangingTheVisibleFrame)
{
    TPlayer p;
    p.v->SetDisplayMode(mdSingle);
    p.v->SetVisibleFrame(2);
    EXPECT_EQ(p.v->GetVisibleFrame(), 2);
    // The back buffer holds what was last painted, so the view is painted before the pixel is
    // read.
    qm::test::PaintAll(*p.v);
    EXPECT_EQ(Pixel24(*p.v->GetBackBuffer(), 30, 20), kFrameColours[2]) << "only the visible frame is drawn";
    for (const int32_t ignored : {-1, 3})
        p.v->SetVisibleFrame(ignored);
    EXPECT_EQ(p.v->GetVisibleFrame(), 2);
    EXPECT_EQ(p.v->GetTransitionEffects(), nullptr) << "no transition without an effect";

    // A transition paints the view before and after into the engine's pictures, at the cell's size.
    p.v->SetTransitionEffect(cvttCrossDissolve);
    // Even with no duration the transition starts and stays running until its timer fires, which
    // leaves time to look at both pictures.
    p.v->SetTransitionDuration(0);
    // The visible frame changes from 2 to 0 at once, while the transition is still running.
    p.v->SetVisibleFrame(0);
    EXPECT_EQ(p.v->GetVisibleFrame(), 0);
    TCVTransitionEffects* engine = p.v->GetTransitionEffects();
    // An assertion that stops the test, because the lines below use the pointer.
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(p.v->GetTransitionRunning());
    EXPECT_EQ(engine->Transition, cvttCrossDissolve);
    EXPECT_EQ(engine->GetFrameWidth(), 100);
    EXPECT_EQ(engine->GetFrameHeight(), 100);
    EXPECT_EQ(Pixel24(*engine->GetFromPicture(), 30, 20), kFrameColours[2]);
    EXPECT_EQ(Pixel24(*engine->GetToPicture(), 30, 20), kFrameColours[0]);
    qm::FireTimer(*engine->GetTimer());
    EXPECT_FALSE(p.v->GetTransitionRunning()) << "a duration of 0 ends at the first step";
}

} // namespace
