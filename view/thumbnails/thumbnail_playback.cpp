// The thumbnail view's images played as frames of an animation on the control's timer, and the transitions
// between frames shown one at a time.
#include "view/thumbnails/thumbnail_view.h"

#include <algorithm>

namespace {

// The identifier of the window timer that steps playback.
constexpr int32_t kPlayTimerID = 1;
// The shortest time a frame shows, in milliseconds.
constexpr int32_t kMinFrameDelay = 10;

} // namespace

void TCorvaneMView::Stop()
{
    SetPlaying(false);
}

void TCorvaneMView::SetPlaying(bool Value)
{
    if (Value == FPlaying)
        return;
    if (Value) {
        FSavedDisplayMode = FDisplayMode;
        FSavedSelectedIndex = FSelectedIndex;
        Deselect();
    }
    FPlaying = Value;
    PlayFrame();
    if (!Value) {
        SetDisplayMode(FSavedDisplayMode);
        SetSelectedItem(FSavedSelectedIndex);
    }
}

void TCorvaneMView::PlayFrame()
{
    if (FPlayFrameBusy || FDestroying)
        return;
    FPlayFrameBusy = true;
    StopPlaybackTimer();
    if (FPlaying) {
        if (FDisplayMode != mdSingle) {
            FDisplayMode = mdSingle;
            Update();
        }
        // Without images nothing plays; the frame is not set below 0, so that playback started again once
        // images are there begins at the first.
        const int32_t limited = std::min(FVisibleFrame, GetImageCount() - 1);
        if (limited < 0) {
            FPlayFrameBusy = false;
            return;
        }
        FVisibleFrame = limited;
        const int32_t shown = FVisibleFrame;
        if (OnPlayFrame)
            OnPlayFrame(this, FVisibleFrame);
        Paint();
        if (FVisibleFrame == GetImageCount() - 1) {
            FVisibleFrame = 0;
            CallBitmapChangeEvents();
            if (!FPlayLoop) {
                FPlaying = false;
                FPlayFrameBusy = false;
                return;
            }
        } else {
            ++FVisibleFrame;
        }
        StartPlaybackTimer(static_cast<uint32_t>(std::max(GetImageDelayTime(shown), kMinFrameDelay)));
    }
    FPlayFrameBusy = false;
}

void TCorvaneMView::StopPlaybackTimer()
{
    if (FPlayTimer == 0)
        return;
    FPlaybackTimer->SetEnabled(false);
    FPlayTimer = 0;
}

void TCorvaneMView::StartPlaybackTimer(uint32_t Interval)
{
    FPlaybackTimer->SetInterval(Interval);
    FPlaybackTimer->SetEnabled(true);
    FPlayTimer = kPlayTimerID;
}

// Transitions ------------------------------------------------------------------------------------------------------

void TCorvaneMView::SetVisibleFrame(int32_t idx)
{
    if (idx == FVisibleFrame || idx < 0 || idx >= GetImageCount())
        return;
    if (FTransitionEffect == cvttNone) {
        FVisibleFrame = idx;
        UpdateEx(false);
        return;
    }
    if (!FTransitionEffects)
        FTransitionEffects = std::make_unique<TCVTransitionEffects>(this);
    TCVTransitionEffects& engine = *FTransitionEffects;
    engine.Transition = FTransitionEffect;
    engine.Duration = static_cast<uint32_t>(std::max(FTransitionDuration, 0));
    engine.SetSizes(FThumbWidth, FThumbHeight);
    PaintTo(*engine.GetFromPicture());
    FVisibleFrame = idx;
    PaintTo(*engine.GetToPicture());
    engine.Run(true);
}

bool TCorvaneMView::GetTransitionRunning() const
{
    return FTransitionEffects && FTransitionEffects->GetRunning();
}
