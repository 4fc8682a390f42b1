// The picture view with what lies beside its own picture: transitions between two looks of the view, the delayed
// replay of its picture in another view, and the navigator view that shows and moves the visible part.
#include "core/base/numeric.h"
#include "platform/ui/windows/timer.h"
#include "view/picture/corvane_view.h"
#include "view/picture/post_frames.h"

#include <algorithm>

// Transitions ------------------------------------------------------------------------------------------------------

TCVTransitionEffects& TCorvaneView::GetTransitionEffects()
{
    // The engine is built on first use and then kept. GetTransitionRunning and AbortTransition
    // test the pointer instead, so they do not create one.
    if (!FTransitionEffects)
        FTransitionEffects = std::make_unique<TCVTransitionEffects>(this);
    return *FTransitionEffects;
}

namespace {

// Renders the view as it looks now into a 24-bit picture of the client's size.
void RenderLook(TCorvaneView& View, TBitmap& Picture)
{
    TCVBitmap wrapper;
    wrapper.EncapsulateTBitmap(&Picture, false);
    View.PaintToEx(wrapper, nullptr, nullptr, true, true);
}

} // namespace

void TCorvaneView::PrepareTransition()
{
    if (GetClientWidth() == 0 || GetClientHeight() == 0)
        return;
    TCVTransitionEffects& engine = GetTransitionEffects();
    engine.SetSizes(GetClientWidth(), GetClientHeight());
    RenderLook(*this, *engine.GetFromPicture());
}

// Expects PrepareTransition to have stored the old look before the view was changed: it renders
// the present look as the second picture and lets the engine play from one to the other.
void TCorvaneView::RunTransition(TCVTransitionType Transition, int32_t Duration)
{
    if (GetClientWidth() == 0 || GetClientHeight() == 0)
        return;
    TCVTransitionEffects& engine = GetTransitionEffects();
    FTransitionType = Transition;
    // Zero and negative durations become 1, so the cast to an unsigned value below cannot turn -5
    // into a number above four billion.
    FTransitionDuration = Duration <= 0 ? 1 : Duration;
    engine.Transition = Transition;
    engine.Duration = static_cast<uint32_t>(FTransitionDuration);
    RenderLook(*this, *engine.GetToPicture());
    engine.PanZoomSource = GetCVBitmap();
    engine.Run(true);
    if (Transition == cvttPanZoom)
        DisplayImageRect(engine.EndRect);
    FTransitionType = cvttNone;
}

void TCorvaneView::PrepareTransitionBitmap(TBitmap& FromBitmap, TBitmap& ToBitmap, TCVTransitionType Transition)
{
    // Shares the engine with the view's own transitions, so the effect and source set here replace
    // theirs. The view itself is not rendered.
    TCVTransitionEffects& engine = GetTransitionEffects();
    engine.Transition = Transition;
    engine.PanZoomSource = GetCVBitmap();
    engine.PrepareBitmap(FromBitmap, ToBitmap);
}

void TCorvaneView::CreateTransitionBitmapFrame(int32_t Step, TBitmap& Destination)
{
    // Belongs after PrepareTransitionBitmap, which gives the engine the pictures and the effect
    // this frame is made from.
    GetTransitionEffects().CreateBitmapFrame(Step, Destination);
}

void TCorvaneView::AbortTransition()
{
    if (FTransitionEffects)
        FTransitionEffects->Stop();
}

bool TCorvaneView::GetTransitionRunning() const
{
    return FTransitionEffects && FTransitionEffects->GetRunning();
}

TNotifyEvent TCorvaneView::GetOnTransitionStop() const
{
    return FTransitionEffects ? FTransitionEffects->OnTransitionStop : TNotifyEvent{};
}

void TCorvaneView::SetOnTransitionStop(TNotifyEvent Value)
{
    GetTransitionEffects().OnTransitionStop = std::move(Value);
}

TCVTransitionStepEvent TCorvaneView::GetOnTransitionStep() const
{
    return FTransitionEffects ? FTransitionEffects->OnTransitionStep : TCVTransitionStepEvent{};
}

void TCorvaneView::SetOnTransitionStep(TCVTransitionStepEvent Value)
{
    GetTransitionEffects().OnTransitionStep = std::move(Value);
}

TCVTransitionTiming TCorvaneView::GetTransitionTiming()
{
    return GetTransitionEffects().Timing;
}

void TCorvaneView::SetTransitionTiming(TCVTransitionTiming Value)
{
    GetTransitionEffects().Timing = Value;
}

TRect TCorvaneView::GetTransitionStartRect()
{
    return GetTransitionEffects().StartRect;
}

TRect TCorvaneView::GetTransitionEndRect()
{
    return GetTransitionEffects().EndRect;
}

void TCorvaneView::SetTransitionStartRect(const TRect& Value)
{
    GetTransitionEffects().StartRect = FTransitionRectMaintainAspectRatio ? AdjustRectToAspectRatio(Value) : Value;
}

void TCorvaneView::SetTransitionEndRect(const TRect& Value)
{
    GetTransitionEffects().EndRect = FTransitionRectMaintainAspectRatio ? AdjustRectToAspectRatio(Value) : Value;
}

void TCorvaneView::SetTransitionRectMaintainAspectRatio(bool Value)
{
    if (Value == FTransitionRectMaintainAspectRatio)
        return;
    FTransitionRectMaintainAspectRatio = Value;
    // Turning the option on reshapes both stored rectangles at once; turning it off leaves them as
    // they are, because the unadjusted ones were not kept.
    if (Value) {
        TCVTransitionEffects& engine = GetTransitionEffects();
        engine.StartRect = AdjustRectToAspectRatio(engine.StartRect);
        engine.EndRect = AdjustRectToAspectRatio(engine.EndRect);
    }
}

// Delayed replay ---------------------------------------------------------------------------------------------------

void TCVPostFramesTarget::TTimerFree::operator()(TTimer* Timer) const
{
    Timer->Free();
}

TCVPostFramesTarget::TCVPostFramesTarget(TCorvaneView* ASource, TCorvaneView* ATarget, int32_t ADelay,
                                         int32_t AInterval)
    : Source(ASource), Target(ATarget), Delay(std::max(ADelay, 0)), Interval(std::max(AInterval, 1)),
      FTimer(new TTimer(nullptr))
{
    // Both values are clamped above, so the division is defined. Delay 100 with Interval 40 gives
    // 100 / 40 + 2 = 4 frames, of which TimerEvent cycles over 3.
    const int32_t ring = Delay / Interval + 2;
    for (int32_t i = 0; i < ring; ++i)
        Frames.push_back(std::make_unique<TCVBitmap>());
    FTimer->SetInterval(static_cast<uint32_t>(Interval));
    // The handler keeps this, so the object must stay at its address; FPostFrames holds it through
    // a unique_ptr and can grow without moving it.
    FTimer->SetOnTimer([this](TObject* Sender) { TimerEvent(Sender); });
    FTimer->SetEnabled(true);
}

TCVPostFramesTarget::~TCVPostFramesTarget() = default;

void TCVPostFramesTarget::TimerEvent(TObject* Sender)
{
    (void)Sender;
    // Both indices cycle over all frames but the last.
    const int32_t cycle = GetRingSize() - 1;
    Elapsed += Interval;
    // With Delay 100 and Interval 40, counting from zero, ticks 1 and 2 only store frames 0 and 1.
    // Tick 3 reaches 120, shows frame 0 and stores frame 2; tick 4 shows frame 1 and stores over
    // frame 0. A picture thus appears two ticks after it was taken.
    if (Elapsed > Delay) {
        Target->GetCVBitmap()->Assign(Frames[static_cast<size_t>(OutIndex)].get());
        Target->Update();
        if (++OutIndex >= cycle)
            OutIndex = 0;
    }
    Frames[static_cast<size_t>(InIndex)]->Assign(Source->GetCVBitmap());
    if (++InIndex >= cycle)
        InIndex = 0;
}

void TCorvaneView::BeginPostFrames(TCorvaneView* Target, int32_t Delay, int32_t Interval)
{
    // Without an interval the ring would have no size; nothing is replayed then.
    if (Interval <= 0 || Target == nullptr)
        return;
    // One target has at most one link, so a second call replaces the delay and interval instead of
    // starting a second timer on it.
    EndPostFrames(Target);
    Target->FreeNotification(this);
    FPostFrames.push_back(std::make_unique<TCVPostFramesTarget>(this, Target, Delay, Interval));
}

void TCorvaneView::EndPostFrames(TCorvaneView* Target)
{
    const auto it = std::find_if(FPostFrames.begin(), FPostFrames.end(),
                                 [Target](const auto& Link) { return Link->Target == Target; });
    if (it != FPostFrames.end())
        RemovePostFrames(static_cast<int32_t>(it - FPostFrames.begin()));
}

void TCorvaneView::RemovePostFrames(int32_t Index)
{
    // An index out of range is ignored. Erasing destroys the link together with its timer, which
    // ends the replay, and moves later links down by one index.
    if (Index >= 0 && Index < GetPostFramesCount())
        FPostFrames.erase(FPostFrames.begin() + Index);
}

// Navigator --------------------------------------------------------------------------------------------------------

void TCorvaneView::SetNavigator(TCorvaneView* Navigator)
{
    // The old navigator must lose the handler, which captures this view, and the picture it was
    // lent, before it is let go. Passing null therefore just detaches.
    if (FNavigator) {
        FNavigator->OnSelectionChanging = nullptr;
        FNavigator->SetExternalBitmap(nullptr);
        FNavigator->RemoveFreeNotification(this);
    }
    FNavigator = Navigator;
    if (!FNavigator)
        return;
    FNavigator->SetEnableAlphaChannel(GetEnableAlphaChannel());
    FNavigator->SetAutoFit(true);
    FNavigator->SetMouseInteract(TCVMouseInteract{miSelect});
    FNavigator->SetSelectionBase(cvsbBitmap);
    FNavigator->SetSelectionOptions(TCVSelectionOptions{cvsoMoveable, cvsoCanScroll});
    FNavigator->SetExternalBitmap(GetCVBitmap());
    FNavigator->OnSelectionChanging = [this](TObject* Sender) { NavigatorSelectionChanging(Sender); };
    FNavigator->FreeNotification(this);
    SetNavigatorRect();
}

void TCorvaneView::SetNavigatorRect()
{
    // The flag is shared with NavigatorSelectionChanging. Setting the selection here can raise
    // that event, and moving the view there can lead back here; whichever starts first makes the
    // other return at once.
    if (FNavigatorBusy || !FNavigator)
        return;
    FNavigatorBusy = true;
    try {
        Paint();
        int32_t x = 0, y = 0, w = 0, h = 0, sx = 0, sy = 0, sw = 0, sh = 0;
        GetRenderRectangles(x, y, w, h, sx, sy, sw, sh);
        const int32_t a = XScr2Bmp(x), b = YScr2Bmp(y), c = XScr2Bmp(x + w), d = YScr2Bmp(y + h);
        // The fixed size equals the visible part in bitmap pixels, so dragging in the navigator
        // shifts the frame without resizing it.
        FNavigator->SetSelectionFixedWidth(c - a);
        FNavigator->SetSelectionFixedHeight(d - b);
        FNavigator->SetSelectionAspectRatio(0);
        FNavigator->Select(a, b, c, d, cvspReplace);
    } catch (...) {
        // The flag is cleared on a throw too; left set, it would block both directions from then
        // on.
        FNavigatorBusy = false;
        throw;
    }
    FNavigatorBusy = false;
}

void TCorvaneView::NavigatorSelectionChanging(TObject* Sender)
{
    (void)Sender;
    if (FNavigatorBusy || !FNavigator)
        return;
    FNavigatorBusy = true;
    try {
        // The selection is in bitmap pixels and the view position in zoomed ones: a left edge of
        // 150 gives 75 at zoom 50 and 300 at zoom 200.
        SetViewXY(qm::RoundToInt32(FNavigator->GetSelX1() * GetZoomX() / 100),
                  qm::RoundToInt32(FNavigator->GetSelY1() * GetZoomY() / 100));
    } catch (...) {
        FNavigatorBusy = false;
        throw;
    }
    FNavigatorBusy = false;
}
