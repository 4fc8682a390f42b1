// TWinControl: child controls, the window made on demand and recreated, frames, alignment, focus, tab order and
// key messages.
#include "platform/ui/controls/controls.h"

#include "platform/base/exceptions.h"
#include "platform/base/flag_scope.h"
#include "platform/base/lists.h"
#include "platform/gfx/qt_font.h"
#include "platform/ui/controls/widget_events.h"

#include <QApplication>
#include <QFont>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <cassert>
#include <string>

namespace {

// The windowed control that has the focus, as the program set it or the user gave it.
constinit TWinControl* gFocused = nullptr;

// Gives CONTROL the focus: the control that had it hears it leave before CONTROL hears it arrive.
void MoveFocusTo(TWinControl* control)
{
    // SetFocus calls this before it gives the Qt widget the focus, so a WM_SETFOCUS that then
    // arrives for the same control ends here and CM_ENTER is not sent twice.
    if (gFocused == control)
        return;
    TWinControl* previous = gFocused;
    // The new holder is recorded before either message goes out, so a handler of CM_EXIT or
    // CM_ENTER that asks Focused() already gets the new answer.
    gFocused = control;
    if (previous != nullptr)
        previous->Perform(CM_EXIT, 0, 0);
    control->Perform(CM_ENTER, 0, 0);
}

// Whether C1 goes before C2 among controls of the same alignment.
bool AlignsBefore(const TControl* c1, const TControl* c2, TAlign align)
{
    // The comparisons are strict, as the sort in AlignControls requires. Bottom and right controls
    // are ordered by their far edge, the greatest first: of two alBottom controls that end at 100
    // and 80, the one at 100 goes first and stays the lowest.
    switch (align) {
    case alTop:
        return c1->GetTop() < c2->GetTop();
    case alBottom:
        return c1->GetTop() + c1->GetHeight() > c2->GetTop() + c2->GetHeight();
    case alLeft:
        return c1->GetLeft() < c2->GetLeft();
    case alRight:
        return c1->GetLeft() + c1->GetWidth() > c2->GetLeft() + c2->GetWidth();
    default:
        return false;
    }
}

} // namespace

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl()
{
    // Deleted without Free: the children and the window still go, children first.
    DestroyContents();
}

// Takes the contents down here because virtual calls made from the destructor no longer reach a
// derived class. The destructor's own DestroyContents then finds no children and no window left.
void TWinControl::BeforeDestruction()
{
    TControl::BeforeDestruction();
    DestroyContents();
}

void TWinControl::DestroyContents()
{
    // The loop relies on Free taking the child out of FControls. Asking for the last child anew
    // each time also copes with a child whose going removes others.
    while (!FControls.empty())
        FControls.back()->Free();
    DestroyHandle();
    // gFocused is a bare pointer and must not outlast the control: the next MoveFocusTo would send
    // CM_EXIT to a freed object.
    if (gFocused == this)
        gFocused = nullptr;
}

TControl* TWinControl::GetControls(int32_t Index) const
{
    qm::CheckListIndex(Index, GetControlCount());
    return FControls[static_cast<size_t>(Index)];
}

bool TWinControl::ContainsControl(const TControl* Control) const
{
    for (const TControl* c = Control; c != nullptr; c = c->GetParent())
        if (c == this)
            return true;
    return false;
}

void TWinControl::InsertControl(TControl* Control)
{
    FControls.push_back(Control);
    Control->FParent = this;
    if (auto* w = dynamic_cast<TWinControl*>(Control)) {
        FTabList.push_back(w);
        if (w->FParentCtl3D)
            w->FCtl3D = FCtl3D;
    }
    if (Control->FParentColor)
        Control->FColor = GetColor();
    Control->Perform(CM_PARENTFONTCHANGED, 0, 0);
    if (HandleAllocated())
        Control->ParentHandleCreated();
    Control->UpdateAnchorRules();
    Realign();
    ApplyTabOrder();
}

void TWinControl::RemoveControl(TControl* Control)
{
    Control->ParentHandleDestroying();
    FControls.erase(std::remove(FControls.begin(), FControls.end(), Control), FControls.end());
    FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), Control), FTabList.end());
    Control->FParent = nullptr;
    Realign();
    ApplyTabOrder();
}

// The window ------------------------------------------------------------------------------------------------------

HWND CVFindHandle(const TComponent* Component)
{
    for (const TComponent* c = Component; c != nullptr; c = c->GetOwner())
        if (const auto* control = dynamic_cast<const TWinControl*>(c))
            return control->GetAllocatedHandle();
    return 0;
}

HWND TWinControl::GetHandle()
{
    HandleNeeded();
    return FWindow->GetHandle();
}

void TWinControl::HandleNeeded()
{
    if (FWindow)
        return;
    assert(qm::IsUserInterfaceThread());
    if (FParent != nullptr)
        FParent->HandleNeeded();
    FWindow = std::make_shared<TPlatformWindow>(this);
    TPlatformWindow& window = *FWindow;
    FHandleValue = window.GetHandle();
    // The parameters are asked for afresh for each new window, so RecreateWnd is enough to bring a
    // changed style into effect.
    TCreateParams params;
    CreateParams(params);
    window.ScrollBar(SB_HORZ)->SetVisible((params.Style & WS_HSCROLL) != 0);
    window.ScrollBar(SB_VERT)->SetVisible((params.Style & WS_VSCROLL) != 0);
    window.SetFrame(NonClientInsets(), IsTopLevel());
    window.SetBounds(GetBoundsRect());
    QWidget* frame = window.HandleNeeded();
    if (FParent != nullptr) {
        // QWidget::setParent moves the widget to (0, 0) in its new parent and hides it, so the
        // bounds are set a second time here and UpdateShowing comes at the end.
        frame->setParent(FParent->GetClientWidget());
        window.SetBounds(GetBoundsRect());
    }
    ApplyWidgetState();
    ApplyFont();
    CreateWnd();
    // FWindow is already set here, so a child that calls HandleNeeded on this control returns from
    // it at once. The loop runs over a copy, which stays valid if a child's reaction changes
    // FControls.
    for (TControl* child : std::vector<TControl*>(FControls))
        child->ParentHandleCreated();
    ApplyTabOrder();
    ClientResized();
    Invalidate();
    UpdateShowing();
}

QWidget* TWinControl::CreateClientWidget(QWidget* Frame)
{
    QWidget* client = MakeClientWidget(Frame);
    return client;
}

QWidget* TWinControl::MakeClientWidget(QWidget* Frame)
{
    auto* client = new QWidget(Frame);
    client->setAutoFillBackground(false);
    FEvents = qm::ForwardWidgetEvents(client, this, true);
    return client;
}

void TWinControl::DestroyHandle()
{
    if (!FWindow)
        return;
    // The children give up their windows first, while the one they lie in still exists.
    for (TControl* child : std::vector<TControl*>(FControls))
        child->ParentHandleDestroying();
    DestroyWnd();
    qm::StopWidgetEvents(FEvents);
    FEvents = nullptr;
    // From here on the control counts as having no window: GetClientWidget returns null, and a
    // DestroyHandle called from inside Retire returns at once.
    std::shared_ptr<TPlatformWindow> window = std::move(FWindow);
    FHandleValue = 0;
    window->Retire();
    // The empty lambda exists for its capture: it holds a reference to the window, so the object
    // can outlive this function, which may have been called from one of the window's own events.
    qm::ReleaseAfterDispatch([window] {});
}

void TWinControl::RecreateWnd()
{
    if (!FWindow) {
        // The creation parameters may have changed the frame the client area lies in.
        ClientResized();
        Realign();
        return;
    }
    // The children's windows go and come back with this one, through ParentHandleDestroying and
    // ParentHandleCreated; the control objects themselves stay.
    DestroyHandle();
    HandleNeeded();
}

void TWinControl::CreateParams(TCreateParams& Params)
{
    Params.Style = WS_CHILD | WS_CLIPCHILDREN;
    if (FTabStop)
        Params.Style |= WS_TABSTOP;
    Params.ExStyle = 0;
    Params.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
}

TRect TWinControl::NonClientInsets() const
{
    TCreateParams params;
    const_cast<TWinControl*>(this)->CreateParams(params);
    // The client edge takes precedence over the border: with both set the inset is 2, not 3. As it
    // rests on CreateParams alone, it is known before there is a window.
    const int32_t edge = (params.ExStyle & WS_EX_CLIENTEDGE) ? 2 : (params.Style & WS_BORDER) ? 1 : 0;
    return {edge, edge, edge, edge};
}

TRect TWinControl::GetClientRect() const
{
    if (FWindow)
        return FWindow->GetClientRect();
    // Without a window the client area is worked out from the insets, so alignment can run before
    // there is one: a 100 by 50 control with insets of 2 has a client area of 96 by 46. A control
    // smaller than its insets gets 0, not a negative size.
    const TRect insets = NonClientInsets();
    return {0, 0, std::max(GetWidth() - insets.Left - insets.Right, 0),
            std::max(GetHeight() - insets.Top - insets.Bottom, 0)};
}

TPoint TWinControl::ClientOrigin() const
{
    const TRect insets = FWindow ? FWindow->GetFrame() : NonClientInsets();
    return {insets.Left, insets.Top};
}

QWidget* TWinControl::GetClientWidget() const
{
    return FWindow ? FWindow->ClientWidget() : nullptr;
}

void TWinControl::ApplyFrame()
{
    if (FWindow) {
        FWindow->SetFrame(NonClientInsets(), IsTopLevel());
        FWindow->SetBounds(GetBoundsRect());
    }
    ClientResized();
    Realign();
}

void TWinControl::ApplyWidgetState()
{
    if (!FWindow)
        return;
    QWidget* frame = FWindow->FrameWidget();
    frame->setEnabled(GetEnabled());
    qm::ApplyCursorToWidget(FWindow->ClientWidget(), Screen()->GetCursors(GetCursor()));
    // StrongFocus takes the focus by Tab and by click, ClickFocus by click alone, so a control
    // without FTabStop can still be clicked into.
    FWindow->ClientWidget()->setFocusPolicy(FTabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

void TWinControl::ApplyFont()
{
    // Set on the frame, the font reaches the widgets inside it (the client widget, a combo box's list) that have
    // none of their own; the children's frames each carry their control's font.
    if (FWindow)
        FWindow->FrameWidget()->setFont(qm::QtFontOf(*GetFont()));
}

void TWinControl::StateChanged()
{
    ApplyWidgetState();
    Invalidate();
}

void TWinControl::BoundsChanged(bool SizeChanged)
{
    if (FWindow)
        FWindow->SetBounds(GetBoundsRect());
    if (SizeChanged) {
        ClientResized();
        Realign();
    }
    RequestAlign();
    if (!SizeChanged)
        return;
    // With a window, Resize is reached through WM_SIZE and WndProc; without one it is called
    // directly. Both ways leave it out while csLoading is set.
    if (FWindow) {
        const TRect client = GetClientRect();
        Perform(WM_SIZE, SIZE_RESTORED, MakeLParam(client.Right, client.Bottom));
    } else if (!GetComponentState().Contains(csLoading)) {
        Resize();
    }
}

void TWinControl::FrameBoundsChanged(const TRect& Bounds)
{
    SetBounds(Bounds.Left, Bounds.Top, Bounds.Right - Bounds.Left, Bounds.Bottom - Bounds.Top);
}

void TWinControl::ClientAreaChanged()
{
    // As the system does when a scroll bar comes or goes: the client area is resized.
    ClientResized();
    Realign();
    const TRect client = GetClientRect();
    Perform(WM_SIZE, SIZE_RESTORED, MakeLParam(client.Right, client.Bottom));
}

void TWinControl::WindowProc(TMessage& Message)
{
    WndProc(Message);
}

void TWinControl::SetVisible(bool Value)
{
    TControl::SetVisible(Value);
    UpdateShowing();
}

bool TWinControl::GetShowing() const
{
    return GetVisible() && FParent != nullptr && FParent->GetShowing();
}

void TWinControl::UpdateShowing()
{
    if (!FWindow)
        return;
    QWidget* frame = FWindow->FrameWidget();
    // Qt hides the children of a hidden widget by itself, so a child's frame follows its own flag
    // alone; a top-level frame needs the full answer of GetShowing.
    frame->setVisible(IsTopLevel() ? GetShowing() : GetVisible());
}

void TWinControl::ParentHandleCreated()
{
    HandleNeeded();
}

void TWinControl::ParentHandleDestroying()
{
    DestroyHandle();
}

void TWinControl::Invalidate()
{
    InvalidateRect(nullptr);
}

void TWinControl::InvalidateRect(const TRect* Rect)
{
    QWidget* client = GetClientWidget();
    if (client == nullptr)
        return;
    if (Rect != nullptr)
        client->update(Rect->Left, Rect->Top, Rect->Right - Rect->Left, Rect->Bottom - Rect->Top);
    else
        client->update();
}

void TWinControl::Update()
{
    if (QWidget* client = GetClientWidget(); client != nullptr && client->isVisible())
        client->repaint();
}

// Frames ----------------------------------------------------------------------------------------------------------

void TWinControl::SetCtl3D(bool Value)
{
    // Setting a value ends the following of the parent, even when the value is the one already
    // held.
    FParentCtl3D = false;
    if (Value == FCtl3D)
        return;
    FCtl3D = Value;
    for (TWinControl* child : FTabList)
        if (child->FParentCtl3D && child->FCtl3D != Value) {
            // The field is written directly, because the child's own SetCtl3D would clear its
            // FParentCtl3D and it would stop following.
            child->FCtl3D = Value;
            child->ApplyFrame();
        }
    ApplyFrame();
}

void TWinControl::SetParentCtl3D(bool Value)
{
    FParentCtl3D = Value;
    if (Value && FParent != nullptr && FParent->FCtl3D != FCtl3D) {
        FCtl3D = FParent->FCtl3D;
        ApplyFrame();
    }
}

// Alignment -------------------------------------------------------------------------------------------------------

void TWinControl::EnableAlign()
{
    // Only the call that brings the counter to 0 realigns. A call with the counter already at 0 is
    // ignored, so it cannot go negative.
    if (FAlignLevel > 0 && --FAlignLevel == 0)
        Realign();
}

void TWinControl::Realign()
{
    // A request refused here is not remembered: EnableAlign and Loaded ask again once their reason
    // for waiting is over. FAligning keeps the placing of a child from starting a second pass
    // inside the first.
    if (FAlignLevel > 0 || FAligning || GetComponentState().Contains(csLoading) ||
        GetComponentState().Contains(csDestroying))
        return;
    const qm::TFlagScope aligning(FAligning);
    TRect r = GetAlignRect();
    AlignControls(nullptr, r);
}

TRect TWinControl::GetAlignRect() const
{
    TRect r = GetClientRect();
    AdjustClientRect(r);
    return r;
}

void TWinControl::AdjustClientRect(TRect& Rect) const
{
    (void)Rect;
}

void TWinControl::AlignControls(TControl* AControl, TRect& Rect)
{
    (void)AControl;
    // Each aligned control takes its strip from Rect and the next gets what is left, so left and
    // right controls have only the height between top and bottom ones. With a Rect of 200 by 100,
    // an alTop control 20 high gets {0, 0, 200, 20}, an alLeft one 50 wide then {0, 20, 50, 100},
    // and alClient the rest, {50, 20, 200, 100}.
    for (const TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
        std::vector<TControl*> list;
        for (TControl* c : FControls)
            if (c->GetAlign() == align && c->GetVisible())
                list.push_back(c);
        std::stable_sort(list.begin(), list.end(),
                         [align](const TControl* a, const TControl* b) { return AlignsBefore(a, b, align); });
        for (TControl* c : list) {
            const int32_t w = std::max(Rect.Right - Rect.Left, 0);
            const int32_t h = std::max(Rect.Bottom - Rect.Top, 0);
            TRect b;
            switch (align) {
            case alTop:
                b = {Rect.Left, Rect.Top, Rect.Left + w, Rect.Top + c->GetHeight()};
                Rect.Top += c->GetHeight();
                break;
            case alBottom:
                b = {Rect.Left, Rect.Bottom - c->GetHeight(), Rect.Left + w, Rect.Bottom};
                Rect.Bottom -= c->GetHeight();
                break;
            case alLeft:
                b = {Rect.Left, Rect.Top, Rect.Left + c->GetWidth(), Rect.Top + h};
                Rect.Left += c->GetWidth();
                break;
            case alRight:
                b = {Rect.Right - c->GetWidth(), Rect.Top, Rect.Right, Rect.Top + h};
                Rect.Right -= c->GetWidth();
                break;
            default:
                // Rect is not reduced here, so several alClient controls get the same bounds and
                // lie over each other.
                b = {Rect.Left, Rect.Top, Rect.Left + w, Rect.Top + h};
                break;
            }
            c->SetBoundsByParent(b);
        }
    }
    // Anchored controls are placed against the whole client area, not against what the aligned
    // ones left of Rect. Those anchored left and top alone keep their place and need no call.
    const TRect client = GetClientRect();
    for (TControl* c : FControls)
        if (c->GetAlign() == alNone && c->GetAnchors() != TAnchors{akLeft, akTop} &&
            !c->GetComponentState().Contains(csLoading))
            c->AnchorTo(client.Right, client.Bottom);
}

void TWinControl::Loaded()
{
    TControl::Loaded();
    Realign();
}

// Focus and tab order ---------------------------------------------------------------------------------------------

int32_t TWinControl::GetTabOrder() const
{
    if (FParent == nullptr)
        return -1;
    const auto& list = FParent->FTabList;
    const auto it = std::find(list.begin(), list.end(), this);
    return it != list.end() ? static_cast<int32_t>(it - list.begin()) : -1;
}

void TWinControl::SetTabOrder(int32_t Value)
{
    if (FParent == nullptr)
        return;
    auto& list = FParent->FTabList;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // The position counts in the list without this control, and a negative or too large one means
    // the end. With A, B, C, giving A the order 1 first leaves B, C and then makes B, A, C.
    const size_t at = Value < 0 ? list.size() : std::min(static_cast<size_t>(Value), list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), this);
    FParent->ApplyTabOrder();
}

void TWinControl::SetTabStop(bool Value)
{
    if (Value == FTabStop)
        return;
    FTabStop = Value;
    ApplyWidgetState();
    if (FParent != nullptr)
        FParent->ApplyTabOrder();
}

std::vector<TWinControl*> TWinControl::TabList() const
{
    std::vector<TWinControl*> list;
    for (TWinControl* c : FTabList)
        if (c->FTabStop)
            list.push_back(c);
    return list;
}

void TWinControl::ApplyTabOrder()
{
    const std::vector<TWinControl*> tabs = TabList();
    std::vector<TControl*> chain(tabs.begin(), tabs.end());
    // Each windowless control of the tab order goes after the windowed one placed before it among the children
    // (after the windowless ones that went there already), or first.
    size_t after = 0;
    // The children are walked in their own order while the chain is in tab order. With children
    // W1, G, W2 and the tab order W2, W1, the chain starts as W2, W1; W1 is found at 1, so G goes
    // in at 2 and the result is W2, W1, G.
    for (TControl* c : FControls) {
        if (dynamic_cast<TWinControl*>(c) != nullptr) {
            if (const auto at = std::ranges::find(chain, c); at != chain.end())
                after = static_cast<size_t>(at - chain.begin()) + 1;
            continue;
        }
        const auto* graphic = dynamic_cast<TGraphicControl*>(c);
        if (graphic == nullptr || !graphic->InTabChain())
            continue;
        chain.insert(chain.begin() + static_cast<std::ptrdiff_t>(after), c);
        ++after;
    }
    QWidget* previous = nullptr;
    for (TControl* c : chain) {
        QWidget* w = c->GetClientWidget();
        if (w == nullptr)
            continue;
        if (previous != nullptr)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

bool TWinControl::CanFocus() const
{
    for (const TControl* c = this; c != nullptr; c = c->GetParent())
        if (!c->GetVisible() || !c->GetEnabled())
            return false;
    return true;
}

bool TWinControl::Focused() const
{
    return gFocused == this;
}

void TWinControl::SetFocus()
{
    if (!CanFocus())
        throw Exception("Cannot focus a disabled or invisible window");
    // The window is made first, since there is no client widget to focus without it. MoveFocusTo
    // does not wait for Qt, which sends no focus event while the widget's window is inactive.
    HandleNeeded();
    MoveFocusTo(this);
    GetClientWidget()->setFocus(Qt::OtherFocusReason);
}

void TWinControl::DoEnter()
{
    if (OnEnter)
        OnEnter(this);
}

void TWinControl::DoExit()
{
    if (OnExit)
        OnExit(this);
}

void TWinControl::KeyDown(uint16_t& Key, TShiftState Shift)
{
    if (OnKeyDown)
        OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(uint16_t& Key, TShiftState Shift)
{
    if (OnKeyUp)
        OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(char16_t& Key)
{
    if (OnKeyPress)
        OnKeyPress(this, Key);
}

void TWinControl::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_SIZE:
        if (!GetComponentState().Contains(csLoading))
            Resize();
        break;
    case WM_SETFOCUS:
        // Focus the user gave by clicking or tabbing.
        MoveFocusTo(this);
        break;
    case CM_ENTER:
        DoEnter();
        break;
    case CM_EXIT:
        DoExit();
        break;
    case CM_FONTCHANGED:
        ApplyFont();
        TControl::WndProc(Message);
        for (TControl* child : std::vector<TControl*>(FControls))
            child->Perform(CM_PARENTFONTCHANGED, 0, 0);
        break;
    case CM_DIALOGKEY:
        // Offered to the children in turn until one acts on it.
        for (TControl* child : std::vector<TControl*>(FControls))
            if (child->Perform(CM_DIALOGKEY, Message.WParam, Message.LParam) != 0) {
                // The nonzero result also ends the search in the parent that passed the key down,
                // so one taker stops it at every level.
                Message.Result = 1;
                break;
            }
        break;
    case WM_KEYDOWN:
    case WM_KEYUP: {
        uint16_t key = static_cast<uint16_t>(Message.WParam);
        if (Message.Msg == WM_KEYDOWN)
            KeyDown(key, qm::KeyboardShiftState());
        else
            KeyUp(key, qm::KeyboardShiftState());
        break;
    }
    case WM_CHAR: {
        char16_t c = static_cast<char16_t>(Message.WParam);
        KeyPress(c);
        break;
    }
    default:
        TControl::WndProc(Message);
        break;
    }
}
