// The transition engine's life: sizes, runs, ticks, single frames and the end of a run.
#include "view/transitions/transition_engine.h"

#include "core/base/numeric.h"
#include "platform/base/tick_count.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/windows/timer.h"
#include "view/common/view_base.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A picture of 1 by 1 stands for an empty one: HasPicturesOfFrameSize refuses that size, so
// nothing runs on it.
std::unique_ptr<TBitmap> NewPicture()
{
    auto picture = std::make_unique<TBitmap>();
    picture->SetPixelFormat(pf24bit);
    picture->SetSize(1, 1);
    return picture;
}

// Target becomes a 24-bit copy of Source, which is 24-bit itself.
void CopyPicture(const TBitmap& Source, TBitmap& Target)
{
    Target.SetPixelFormat(pf24bit);
    Target.SetSize(Source.GetWidth(), Source.GetHeight());
    const size_t bytes = static_cast<size_t>(qm::AlignedRowLen(Source.GetWidth(), 24));
    // Going through ScanLine for each row makes no assumption about the order of the rows in
    // memory.
    for (int32_t y = 0; y < Source.GetHeight(); ++y)
        std::memcpy(Target.ScanLine(y), Source.ScanLine(y), bytes);
}

} // namespace

TCVTransitionEffects::TCVTransitionEffects(TCVView* OwnerView)
    : FOwnerView(OwnerView), FFromPicture(NewPicture()), FToPicture(NewPicture()), FFramePicture(NewPicture())
{
    FTimer = new TTimer(OwnerView);
    FTimer->SetEnabled(false);
    FTimer->SetInterval(1);
    FTimer->SetOnTimer([this](TObject* Sender) { TimerEvent(Sender); });
}

TCVTransitionEffects::~TCVTransitionEffects()
{
    // The timer belongs to the view, which outlives its engine; it must not call back into a freed engine.
    FTimer->Free();
}

void TCVTransitionEffects::SetSizes(int32_t Width, int32_t Height)
{
    // Stop must come before the resizing, because it shrinks all three pictures to 1 by 1.
    Stop();
    // The row tables hold pointers into the old pixels and must not be used until BuildRowTables
    // has run again.
    FPrepared = false;
    FFrameWidth = Width;
    FFrameHeight = Height;
    for (TBitmap* picture : {FFramePicture.get(), FFromPicture.get(), FToPicture.get()})
        picture->SetSize(Width, Height);
}

bool TCVTransitionEffects::HasPicturesOfFrameSize() const
{
    return (FFrameWidth > 1 || FFrameHeight > 1) && FFrameWidth > 0 && FFrameHeight > 0 &&
           FFromPicture->GetHeight() == FFrameHeight && FFromPicture->GetWidth() == FFrameWidth &&
           FToPicture->GetHeight() == FFrameHeight && FToPicture->GetWidth() == FFrameWidth &&
           FFramePicture->GetHeight() == FFrameHeight && FFramePicture->GetWidth() == FFrameWidth;
}

void TCVTransitionEffects::BuildRowTables()
{
    const auto rows = [this](TBitmap& Picture, TRows& Table) {
        Table.resize(static_cast<size_t>(FFrameHeight));
        for (int32_t y = 0; y < FFrameHeight; ++y)
            Table[static_cast<size_t>(y)] = Picture.ScanLine(y);
    };
    rows(*FFromPicture, FFromRows);
    rows(*FToPicture, FToRows);
    rows(*FFramePicture, FFrameRows);
    FPrepared = true;
}

void TCVTransitionEffects::ReleasePaintLock()
{
    // The flag makes a second call do nothing, so the view is unlocked once for each lock taken.
    if (FHoldsPaintLock) {
        FHoldsPaintLock = false;
        FOwnerView->NPUnLockPaint();
    }
}

void TCVTransitionEffects::Run(bool UpdateOnStop)
{
    if (Transition == cvttNone)
        return;
    if (FRunning)
        ReleasePaintLock(); // a restart keeps the one lock a run holds
    FUpdateOnStop = UpdateOnStop;
    FRunning = true;
    FStep = FRevealed = FFrameCount = 0;
    // A finished run leaves the pictures at 1 by 1 but keeps the frame size, so another Run ends
    // here, without a stop event, until the pictures are sized again.
    if (!HasPicturesOfFrameSize()) {
        FRunning = false;
        FTimer->SetEnabled(false);
        return;
    }
    FOwnerView->LockPaint();
    FHoldsPaintLock = true;
    BuildRowTables();
    FStartTick = qm::GetTickCount();
    FTimer->SetEnabled(true);
}

void TCVTransitionEffects::PrepareBitmap(TBitmap& FromBitmap, TBitmap& ToBitmap)
{
    if (Transition == cvttNone)
        return;
    const bool usable = FromBitmap.GetPixelFormat() == pf24bit && ToBitmap.GetPixelFormat() == pf24bit &&
                        FromBitmap.GetWidth() == ToBitmap.GetWidth() && FromBitmap.GetHeight() == ToBitmap.GetHeight();
    // Running is set first so that the stop inside SetSizes ends whatever ran before, with its stop event.
    FRunning = true;
    FStep = FRevealed = FFrameCount = 0;
    if (!usable) {
        Stop();
        FRunning = false;
        FPrepared = false;
        return;
    }
    // The sizes come first, since the Stop inside would throw away pictures already copied.
    SetSizes(FromBitmap.GetWidth(), FromBitmap.GetHeight());
    CopyPicture(FromBitmap, *FFromPicture);
    // The frame starts as the old picture, which shows wherever an effect has not drawn yet.
    CopyPicture(FromBitmap, *FFramePicture);
    CopyPicture(ToBitmap, *FToPicture);
    if (HasPicturesOfFrameSize())
        BuildRowTables();
    FRunning = false;
}

void TCVTransitionEffects::Stop()
{
    if (!FRunning || Transition == cvttNone)
        return;
    FTimer->SetEnabled(false);
    // Cleared before the callbacks below, so a Stop called from one of them returns at once.
    FRunning = false;
    FPrepared = false;
    for (TBitmap* picture : {FFramePicture.get(), FFromPicture.get(), FToPicture.get()})
        picture->SetSize(1, 1);
    // The lock goes before Update, so the view can paint again when it is asked to.
    ReleasePaintLock();
    if (FUpdateOnStop)
        FOwnerView->Update();
    if (OnTransitionStop)
        OnTransitionStop(FOwnerView);
}

int32_t TCVTransitionEffects::StepForElapsed(uint32_t Elapsed, uint32_t Duration, TCVTransitionTiming Timing)
{
    // The maximum avoids dividing by zero. Halfway through, t = 0.5 gives step 512 for linear, 82
    // for exponential and 886 for logarithmic timing, out of 1024.
    const double t = static_cast<double>(Elapsed) / static_cast<double>(std::max<uint32_t>(Duration, 1));
    double step = 0;
    switch (Timing) {
    case cvttLinear:
        step = t * 1024;
        break;
    case cvttExponential:
        step = std::exp(5 * t - 2.718) / 10 * 1024;
        break;
    case cvttLogarithmic:
        // Below t = e^-2.718 / 10 the curve is negative (and at 0 minus infinity): those early ticks show step 0.
        step = (std::log(10 * t) + 2.718) / 5 * 1024;
        break;
    }
    // The logarithmic curve passes the end slightly, giving 1028 at t = 1, and is cut to 1024.
    return std::clamp(qm::TruncToInt32(step), 0, 1024);
}

void TCVTransitionEffects::TimerEvent(TObject* Sender)
{
    (void)Sender;
    if (!FRunning)
        return;
    if (OnTransitionStep)
        OnTransitionStep(FOwnerView, FStep);
    if (!FRunning || !FPrepared)
        return; // the handler ended the run: the pictures are no longer the transition's
    ++FFrameCount;
    // Draws the step worked out by the previous tick, so the first frame of a run is step 0.
    DrawFrame(FStep);
    TCanvas& screen = *FOwnerView->GetCanvas();
    screen.Draw(0, 0, *FFramePicture);
    // The unsigned difference stays right when the tick counter wraps around during a run.
    const uint32_t elapsed = qm::GetTickCount() - FStartTick;
    if (elapsed >= Duration) {
        // The last frame drawn may fall short of step 1024, so the finished picture is put on the
        // screen. This has to precede Stop, which shrinks FToPicture.
        if (FUpdateOnStop && Transition != cvttPanZoom)
            screen.Draw(0, 0, *FToPicture);
        Stop();
    }
    FStep = StepForElapsed(elapsed, Duration, Timing);
}

void TCVTransitionEffects::CreateBitmapFrame(int32_t Thousandths, TBitmap& Destination)
{
    // Needs PrepareBitmap first but no run; without usable pictures Destination is left untouched.
    if (!FPrepared || !HasPicturesOfFrameSize())
        return;
    Destination.SetPixelFormat(pf24bit);
    Destination.SetSize(FFrameWidth, FFrameHeight);
    // 500 thousandths become step 512. The 64-bit product cannot overflow, and values outside 0 to
    // 1000 end at the first or last step.
    FStep = static_cast<int32_t>(std::clamp<int64_t>(int64_t{Thousandths} * 1024 / 1000, 0, 1024));
    ++FFrameCount;
    DrawFrame(FStep);
    Destination.GetCanvas()->Draw(0, 0, *FFramePicture);
}
