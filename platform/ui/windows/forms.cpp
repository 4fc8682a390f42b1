// Forms: the top-level frame, showing, closing, the modal loop, and reading the stored description in code.
#include "platform/ui/windows/forms.h"

#include "platform/gfx/system_metrics.h"
#include "platform/ui/windows/application.h"
#include "platform/ui/windows/modal.h"

#include <QString>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <optional>

// A new form starts hidden, 320 by 240, until Show. SetBounds here already runs this class's own
// version, whose minimum is still 0 by 0 and so changes nothing.
TCustomForm::TCustomForm(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetColor(clBtnFace);
    SetVisible(false);
    SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks});
    SetBounds(0, 0, 320, 240);
}

void TCustomForm::BeforeDestruction()
{
    if (OnDestroy)
        OnDestroy(this);
    TCustomControl::BeforeDestruction();
}

void TCustomForm::SetBorderStyle(TFormBorderStyle Value)
{
    if (Value == FBorderStyle)
        return;
    // Stored before the window is made again, since NonClientInsets reads the style.
    FBorderStyle = Value;
    RecreateWnd();
}

void TCustomForm::SetCaption(const std::string& Value)
{
    TCustomControl::SetCaption(Value);
    // Without a window only the stored caption changes; Show copies it to the frame's title later.
    if (TPlatformWindow* w = GetWindow())
        w->FrameWidget()->setWindowTitle(QString::fromStdString(Value));
}

TRect TCustomForm::NonClientInsets() const
{
    // A form placed inside a parent has no window system frame, so the inherited insets apply.
    if (!IsTopLevel())
        return TCustomControl::NonClientInsets();
    return FBorderStyle == bsNone ? TRect{} : kFormFrame;
}

void TCustomForm::Paint()
{
    FillGround(*GetCanvas(), GetClipRect(), GetColor());
}

void TCustomForm::SetMinSize(int32_t Width, int32_t Height)
{
    FMinWidth = std::max(Width, 0);
    FMinHeight = std::max(Height, 0);
    ApplyMinSize();
    // Passes the present bounds through SetBounds again, so a form below the new minimum grows at
    // once; a larger one keeps its size.
    SetBounds(GetLeft(), GetTop(), GetWidth(), GetHeight());
}

void TCustomForm::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight)
{
    TCustomControl::SetBounds(ALeft, ATop, std::max(AWidth, FMinWidth), std::max(AHeight, FMinHeight));
}

void TCustomForm::CreateWnd()
{
    TCustomControl::CreateWnd();
    ApplyMinSize();
}

// The minimum is an outer size while Qt is given the client area, so the frame comes off first:
// 320 by 240 with the standard frame gives 304 by 202. A minimum smaller than the frame becomes 0.
void TCustomForm::ApplyMinSize()
{
    TPlatformWindow* w = GetWindow();
    if (w == nullptr || !IsTopLevel())
        return;
    const TRect frame = NonClientInsets();
    w->FrameWidget()->setMinimumSize(std::max(FMinWidth - frame.Left - frame.Right, 0),
                                     std::max(FMinHeight - frame.Top - frame.Bottom, 0));
}

void TCustomForm::Show()
{
    // Placed only when going from hidden to shown; a second Show leaves the form where the user
    // moved it.
    if (!FShown)
        PlaceByPosition();
    FShown = true;
    SetVisible(true);
    HandleNeeded();
    if (TPlatformWindow* w = GetWindow())
        w->FrameWidget()->setWindowTitle(QString::fromStdString(GetCaption()));
    UpdateShowing();
    // The control chosen for the focus before the form showed takes it now: keys then reach it.
    if (FActiveControl != nullptr && FActiveControl->CanFocus())
        FActiveControl->SetFocus();
    // Runs on every Show, also when the form was already showing.
    if (OnShow)
        OnShow(this);
}

void TCustomForm::Hide()
{
    if (!FShown)
        return;
    // Cleared before OnHide, so a handler that calls Hide again returns at once.
    FShown = false;
    SetVisible(false);
    UpdateShowing();
    if (OnHide)
        OnHide(this);
}

bool TCustomForm::CloseQuery()
{
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::DoClose(TCloseAction& Action)
{
    if (OnClose)
        OnClose(this, Action);
}

void TCustomForm::Close()
{
    // A running modal loop ends through its result alone: neither OnCloseQuery nor OnClose is
    // asked, and ShowModal does the hiding.
    if (FModal) {
        FModalResult = mrCancel;
        return;
    }
    if (!CloseQuery())
        return;
    TCloseAction action = caHide;
    DoClose(action);
    if (action == caNone)
        return;
    // Tested before the action, so for the main form any action but caNone ends the application,
    // and caFree does not free it here.
    if (Application()->GetMainForm() == this) {
        Application()->Terminate();
        Hide();
    } else if (action == caHide || action == caMinimize) {
        Hide();
    } else if (action == caFree) {
        Hide();
        // Close often runs from a handler of this very form, so freeing waits for the boundary
        // calls to end. With none running Free happens right here, and nothing after this line may
        // touch the form.
        qm::ReleaseAfterDispatch([this] { Free(); });
    }
}

bool TCustomForm::FrameCloseRequested()
{
    Close();
    return false;
}

TModalResult TCustomForm::ShowModal()
{
    // A result left from an earlier run would otherwise end the loop before its first message.
    FModalResult = mrNone;
    if (const std::optional<TModalResult> answer = qm::AnswerModally(*this)) {
        FModalResult = *answer;
        return *answer;
    }
    // Set before Show, so that a Close called from OnShow already counts as a modal answer.
    FModal = true;
    HandleNeeded();
    QWidget* frame = GetWindow() != nullptr ? GetWindow()->FrameWidget() : nullptr;
    // The window system takes a window's modality when it shows or hides the window: set while it is hidden, so
    // that the form shows modal (not as an ordinary window, blocked by the modal window it was opened from) and
    // leaves the modal windows when it hides (not blocking every other window after it). The owner counts only
    // when given before the window is shown too.
    if (frame != nullptr) {
        frame->setWindowModality(Qt::ApplicationModal);
        qm::KeepInFrontOfActiveWindow(*frame);
    }
    Show();
    if (frame != nullptr) {
        frame->raise();
        frame->activateWindow();
    }
    // The result is looked at after each message, so SetModalResult or Close in a handler ends the
    // loop once that handler returns.
    while (FModalResult == mrNone && !Application()->GetTerminated())
        Application()->HandleMessage();
    FModal = false;
    // Termination without an answer counts as a cancel, so the caller never gets mrNone from the
    // loop.
    if (FModalResult == mrNone)
        FModalResult = mrCancel;
    Hide();
    // The window is fetched again, as handlers run by the loop may have had it recreated, for
    // instance through SetBorderStyle.
    if (TPlatformWindow* w = GetWindow()) {
        w->FrameWidget()->setWindowModality(Qt::NonModal);
        if (QWindow* own = w->FrameWidget()->windowHandle())
            own->setTransientParent(nullptr);
    }
    return FModalResult;
}

TCustomForm* TCustomForm::OwnerForm() const
{
    // Starts at the owner, so a form never finds itself; owners that are not forms are passed
    // over.
    for (TComponent* owner = GetOwner(); owner != nullptr; owner = owner->GetOwner())
        if (auto* form = dynamic_cast<TCustomForm*>(owner))
            return form;
    return nullptr;
}

void TCustomForm::PlaceByPosition()
{
    const TRect area = qm::WorkArea();
    // With no usable work area the form keeps the bounds it has.
    if (area.Right <= area.Left || area.Bottom <= area.Top)
        return;
    // A form that is not on screen gives no place to centre over: the screen's centre serves.
    const auto shownBounds = [this](const TCustomForm* Form) -> std::optional<TRect> {
        if (Form != nullptr && Form != this && Form->GetShowing())
            return Form->GetBoundsRect();
        return std::nullopt;
    };
    TRect placed;
    switch (FPosition) {
    case poScreenCenter:
    case poDesktopCenter:
        placed = qm::CentredOver(area, GetWidth(), GetHeight());
        break;
    case poMainFormCenter:
        placed = qm::CentredOver(shownBounds(Application()->GetMainForm()).value_or(area), GetWidth(), GetHeight());
        break;
    case poOwnerFormCenter: {
        // Over the window it opens over, where the user works; else over the form that owns it.
        std::optional<TRect> owner = shownBounds(OwnerForm());
        if (!owner)
            owner = shownBounds(Application()->GetMainForm());
        const QWidget* frame = GetWindow() != nullptr ? GetWindow()->FrameWidget() : nullptr;
        placed = qm::CentredOverOpener(frame, GetWidth(), GetHeight(), owner);
        break;
    }
    default:
        return;
    }
    SetBounds(placed.Left, placed.Top, placed.Right - placed.Left, placed.Bottom - placed.Top);
}

void TCustomForm::SetActiveControl(TWinControl* Control)
{
    if (Control == FActiveControl)
        return;
    if (FActiveControl != nullptr)
        FActiveControl->RemoveFreeNotification(this);
    FActiveControl = Control;
    if (Control != nullptr) {
        // Notification then clears the pointer when the control goes, so it never outlives it.
        Control->FreeNotification(this);
        // Before the form shows, the choice is only remembered; Show gives the focus.
        if (FShown && Control->CanFocus())
            Control->SetFocus();
    }
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FActiveControl)
        FActiveControl = nullptr;
    // A component removed during reading must not be touched by EndRead.
    FRead.erase(std::remove(FRead.begin(), FRead.end(), AComponent), FRead.end());
}

void TCustomForm::BeginRead()
{
    Loading();
    SetReading(true);
    FRead.clear();
}

void TCustomForm::EndRead()
{
    SetReading(false);
    const std::vector<TComponent*> read = FRead;
    FRead.clear();
    // Reading ends for all before the first Loaded runs, so no Loaded finds another of them still
    // reading. The form's own Loaded comes first.
    for (TComponent* c : read)
        c->SetReading(false);
    Loaded();
    for (TComponent* c : read)
        c->Loaded();
    Realign();
}

namespace qm {

TRect FitWithin(const TRect& Bounds, const TRect& Area)
{
    // Works on one axis. The length is cut first, so the clamp's upper limit cannot fall below its
    // lower one. Start 900, length 400 in an area from 0 to 1000 gives start 600; length 1200
    // gives start 0, length 1000.
    const auto place = [](int32_t Start, int32_t Length, int32_t AreaStart, int32_t AreaLength) {
        const int32_t length = std::min(Length, AreaLength);
        return std::pair{std::clamp(Start, AreaStart, AreaStart + AreaLength - length), length};
    };
    const auto [left, width] = place(Bounds.Left, Bounds.Right - Bounds.Left, Area.Left, Area.Right - Area.Left);
    const auto [top, height] = place(Bounds.Top, Bounds.Bottom - Bounds.Top, Area.Top, Area.Bottom - Area.Top);
    return {left, top, left + width, top + height};
}

} // namespace qm

TCustomForm* GetParentForm(const TControl* Control)
{
    const TControl* top = Control;
    // Climbs to the outermost parent, so a form inside another form yields the outer one. The
    // result is nullptr for a null control or when the top is not a form.
    while (top != nullptr && top->GetParent() != nullptr)
        top = top->GetParent();
    return dynamic_cast<TCustomForm*>(const_cast<TControl*>(top));
}
