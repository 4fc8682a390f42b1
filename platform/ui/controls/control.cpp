// TControl: parent, bounds, alignment requests and anchors, visibility and looks (the font and the parent's), the
// mouse messages, and its part in dragging between controls.
#include "platform/ui/controls/controls.h"

#include "platform/base/exceptions.h"
#include "platform/base/flag_scope.h"
#include "platform/ui/controls/drag_state.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// The button of a mouse message, given the left and right buttons' versions of it (the middle one otherwise).
TMouseButton ButtonOf(uint32_t msg, uint32_t left, uint32_t right)
{
    // Anything that is neither of the two given versions reads as the middle button, so pass the
    // left and right versions of the same kind of message (press, double click or release).
    return msg == left ? mbLeft : msg == right ? mbRight : mbMiddle;
}

} // namespace

TControl::TControl(TComponent* AOwner) : TComponent(AOwner)
{
    FFont.OnChange = [this](TObject*) { FontChanged(); };
}

TControl::~TControl()
{
    // BeforeDestruction makes the same call; repeating it here covers a destruction in which only
    // the destructor runs.
    qm::ForgetDragControl(*this);
}

void TControl::BeforeDestruction()
{
    TComponent::BeforeDestruction();
    qm::ForgetDragControl(*this);
    SetParent(nullptr);
}

// FParent is not assigned here: RemoveControl and InsertControl do the bookkeeping on the parent's
// side. The self-parent test comes before the old parent is left, so a refused call changes
// nothing.
void TControl::SetParent(TWinControl* AParent)
{
    if (AParent == FParent)
        return;
    if (AParent == this)
        throw Exception("A control cannot have itself as its parent");
    if (FParent != nullptr)
        FParent->RemoveControl(this);
    if (AParent != nullptr)
        AParent->InsertControl(this);
}

void TControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight)
{
    // Clamped before the comparison, so a negative width on a control already 0 wide counts as no
    // change.
    AWidth = std::max(AWidth, 0);
    AHeight = std::max(AHeight, 0);
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight)
        return;
    const bool sized = AWidth != FWidth || AHeight != FHeight;
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    // A move made by the parent must keep the stored distances, since they are what the parent
    // places the control by. Any other move sets new ones, and does so before BoundsChanged, which
    // can make the parent realign.
    if (!FAnchoring)
        UpdateAnchorRules();
    BoundsChanged(sized);
}

void TControl::SetBoundsByParent(const TRect& Bounds)
{
    const qm::TFlagScope anchoring(FAnchoring);
    SetBounds(Bounds.Left, Bounds.Top, Bounds.Right - Bounds.Left, Bounds.Bottom - Bounds.Top);
}

void TControl::BoundsChanged(bool SizeChanged)
{
    if (QWidget* w = GetClientWidget(); w != nullptr && FParent != nullptr)
        w->setGeometry(FLeft, FTop, FWidth, FHeight);
    RequestAlign();
    if (SizeChanged && !GetComponentState().Contains(csLoading))
        Resize();
}

TRect TControl::GetClientRect() const
{
    return {0, 0, FWidth, FHeight};
}

// Grows the bounds by what the client area lacks, so any border keeps its size: with bounds 200
// wide and a client area of 190, asking for 300 gives 200 + (300 - 190) = 310.
void TControl::SetClientSize(int32_t Width, int32_t Height)
{
    const TRect client = GetClientRect();
    SetBounds(FLeft, FTop, FWidth + (Width - client.Right), FHeight + (Height - client.Bottom));
}

// Climbs the parents, adding each one's position and client origin, until a control without a
// parent gives the final point.
TPoint TControl::ClientToScreen(TPoint Point) const
{
    const TPoint origin = ClientOrigin();
    TPoint p{Point.X + FLeft + origin.X, Point.Y + FTop + origin.Y};
    if (FParent != nullptr)
        return FParent->ClientToScreen(p);
    return p;
}

TPoint TControl::ScreenToClient(TPoint Point) const
{
    // The mapping only shifts points, so the screen position of the client's zero point is enough
    // to invert it: with zero at (120, 80), the screen point (150, 100) becomes (30, 20).
    const TPoint zero = ClientToScreen({0, 0});
    return {Point.X - zero.X, Point.Y - zero.Y};
}

// A change of alignment replaces the anchors set before, so anchors of one's own have to be set
// after it.
void TControl::SetAlign(TAlign Value)
{
    if (Value == FAlign)
        return;
    FAlign = Value;
    // An aligned control is anchored to the sides it sticks to.
    switch (Value) {
    case alTop:
        FAnchors = {akLeft, akTop, akRight};
        break;
    case alBottom:
        FAnchors = {akLeft, akRight, akBottom};
        break;
    case alLeft:
        FAnchors = {akLeft, akTop, akBottom};
        break;
    case alRight:
        FAnchors = {akRight, akTop, akBottom};
        break;
    case alClient:
        FAnchors = {akLeft, akTop, akRight, akBottom};
        break;
    default:
        FAnchors = {akLeft, akTop};
        break;
    }
    RequestAlign();
}

void TControl::SetAnchors(TAnchors Value)
{
    if (Value == FAnchors)
        return;
    FAnchors = Value;
    UpdateAnchorRules();
}

// Measures the control against its parent for AnchorTo. In a parent 400 wide, a control at 250
// with width 100 gets a right distance of 50 and a centre of 300 / 400 = 0.75. A parent without
// extent gives a centre of 0 instead of a division by zero.
void TControl::UpdateAnchorRules()
{
    if (FParent == nullptr || GetComponentState().Contains(csLoading))
        return;
    const TRect client = FParent->GetClientRect();
    FRightDistance = client.Right - (FLeft + FWidth);
    FBottomDistance = client.Bottom - (FTop + FHeight);
    FCentreX = client.Right > 0 ? (FLeft + FWidth / 2.0) / client.Right : 0.0;
    FCentreY = client.Bottom > 0 ? (FTop + FHeight / 2.0) / client.Bottom : 0.0;
}

// Places the control for a new parent size, each axis by itself. With right distance 50, centre
// 0.75, left 250 and width 100, a parent grown to 600 gives: both sides anchored, width 600 - 50 -
// 250 = 300; right only, left 600 - 50 - 100 = 450; neither, left 0.75 * 600 - 50 = 400; left
// only, no change.
void TControl::AnchorTo(int32_t ParentWidth, int32_t ParentHeight)
{
    const auto axis = [](bool nearSide, bool farSide, int32_t pos, int32_t size, int32_t farDistance, double centre,
                         int32_t parentSize, int32_t& newPos, int32_t& newSize) {
        newPos = pos;
        newSize = size;
        if (nearSide && farSide)
            newSize = std::max(parentSize - farDistance - pos, 0);
        else if (farSide)
            newPos = parentSize - farDistance - size;
        else if (!nearSide)
            newPos = static_cast<int32_t>(std::lround(centre * parentSize - size / 2.0));
    };
    TRect r;
    int32_t left, width, top, height;
    axis(FAnchors.Contains(akLeft), FAnchors.Contains(akRight), FLeft, FWidth, FRightDistance, FCentreX, ParentWidth,
         left, width);
    axis(FAnchors.Contains(akTop), FAnchors.Contains(akBottom), FTop, FHeight, FBottomDistance, FCentreY, ParentHeight,
         top, height);
    r = {left, top, left + width, top + height};
    // The stored distances and centre survive this call, so rounding in the centre case does not
    // add up over many resizes.
    SetBoundsByParent(r);
}

void TControl::RequestAlign()
{
    // While the parent itself is placing this control, asking it to realign would send it back
    // into the work it is doing.
    if (FParent != nullptr && !FAnchoring)
        FParent->Realign();
}

void TControl::Loaded()
{
    // Has to come first: UpdateAnchorRules does nothing while csLoading is set.
    TComponent::Loaded();
    UpdateAnchorRules();
}

void TControl::SetVisible(bool Value)
{
    if (Value == FVisible)
        return;
    FVisible = Value;
    StateChanged();
    RequestAlign();
}

// Without a parent the answer here is false, however FVisible stands.
bool TControl::GetShowing() const
{
    return FVisible && FParent != nullptr && FParent->GetShowing();
}

void TControl::SetEnabled(bool Value)
{
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    StateChanged();
}

void TControl::SetColor(TColor Value)
{
    if (Value == FColor)
        return;
    FColor = Value;
    FParentColor = false;
    Invalidate();
}

void TControl::SetParentColor(bool Value)
{
    FParentColor = Value;
    if (Value && FParent != nullptr) {
        // Written directly because SetColor would clear FParentColor again.
        FColor = FParent->GetColor();
        Invalidate();
    }
}

void TControl::SetCaption(const std::string& Value)
{
    if (Value == FCaption)
        return;
    FCaption = Value;
    Invalidate();
}

void TControl::SetParentFont(bool Value)
{
    FParentFont = Value;
    if (Value)
        Perform(CM_PARENTFONTCHANGED, 0, 0);
}

void TControl::FontChanged()
{
    // A font change that does not come from the parent ends the following of the parent's font.
    if (!FTakingParentFont)
        FParentFont = false;
    Perform(CM_FONTCHANGED, 0, 0);
}

void TControl::SetCursor(TCursor Value)
{
    FCursor = Value;
    if (QWidget* w = GetClientWidget())
        qm::ApplyCursorToWidget(w, Screen()->GetCursors(Value));
}

void TControl::StateChanged()
{
    if (QWidget* w = GetClientWidget())
        w->setEnabled(FEnabled);
    Invalidate();
}

// Runs the message through WndProc at once, without a queue; the result is 0 unless a handler sets
// one.
LRESULT TControl::Perform(uint32_t Msg, WPARAM WParam, LPARAM LParam)
{
    TMessage message{Msg, WParam, LParam, 0};
    WndProc(message);
    return message.Result;
}

void TControl::WndProc(TMessage& Message)
{
    const TShiftState shift = qm::MouseShiftState(Message.WParam);
    const int32_t x = LoWord(Message.LParam);
    const int32_t y = HiWord(Message.LParam);
    // The range leaves out the wheel message, whose position is in screen coordinates. BeginDrag
    // starts from this point, so it has to be stored before the automatic drag below.
    if (Message.Msg >= WM_MOUSEMOVE && Message.Msg <= WM_MBUTTONDBLCLK)
        FLastMouse = TPoint{x, y};
    // An automatic drag begins with the left button's press, which is then the drag's and not the control's.
    if ((Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK) && FDragMode == dmAutomatic) {
        BeginDrag(true);
        // FMouseDownInside is not set on this path, so the press does not prepare a click.
        return;
    }
    switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
        const TMouseButton button = ButtonOf(Message.Msg, WM_LBUTTONDOWN, WM_RBUTTONDOWN);
        if (button == mbLeft)
            FMouseDownInside = true;
        MouseDown(button, shift, x, y);
        break;
    }
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: {
        const TMouseButton button = ButtonOf(Message.Msg, WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK);
        // The second press leaves FMouseDownInside alone, so its release does not add another
        // Click to the one from the first press.
        if (button == mbLeft && FControlStyle.Contains(csDoubleClicks))
            DblClick();
        TShiftState doubled = shift;
        doubled.Include(ssDouble);
        MouseDown(button, doubled, x, y);
        break;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        const TMouseButton button = ButtonOf(Message.Msg, WM_LBUTTONUP, WM_RBUTTONUP);
        // Decided before the flag is cleared and MouseUp runs, so a handler that resizes the
        // control cannot change the outcome. The release must lie inside: with a client width of
        // 100, x = 99 clicks and x = 100 does not.
        const bool click = button == mbLeft && FMouseDownInside && FControlStyle.Contains(csClickEvents) && x >= 0 &&
                           y >= 0 && x < GetClientWidth() && y < GetClientHeight();
        if (button == mbLeft)
            FMouseDownInside = false;
        MouseUp(button, shift, x, y);
        if (click)
            Click();
        break;
    }
    case WM_MOUSEMOVE:
        MouseMove(shift, x, y);
        break;
    case WM_MOUSEWHEEL: {
        // The wheel's travel is in the high word of WParam and the keys are in the low word, hence
        // the mask below.
        const int32_t delta = HiWord(static_cast<LPARAM>(Message.WParam));
        Message.Result = DoMouseWheel(qm::MouseShiftState(Message.WParam & 0xFFFF), delta,
                                      {LoWord(Message.LParam), HiWord(Message.LParam)})
                             ? 1
                             : 0;
        break;
    }
    case CM_FONTCHANGED:
        Invalidate();
        break;
    case CM_PARENTFONTCHANGED:
        if (FParentFont && FParent != nullptr) {
            // Keeps FontChanged from taking this assignment for a font of the control's own, which
            // would clear FParentFont.
            const qm::TFlagScope taking(FTakingParentFont);
            FFont = *FParent->GetFont();
        }
        break;
    default:
        break;
    }
}

void TControl::BeginDrag(bool Immediate, int32_t Threshold)
{
    qm::BeginControlDrag(*this, FLastMouse, Immediate, Threshold);
}

void TControl::EndDrag(bool Drop)
{
    qm::EndControlDrag(*this, Drop);
}

bool TControl::Dragging() const
{
    return qm::ControlDragging(*this);
}

void TControl::DoStartDrag(TObject*& DragObject)
{
    if (OnStartDrag)
        OnStartDrag(this, DragObject);
}

void TControl::DragOver(TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept)
{
    // A handler starts from acceptance and need only refuse; a control without one refuses every
    // drag.
    Accept = static_cast<bool>(OnDragOver);
    if (OnDragOver)
        OnDragOver(this, Source, X, Y, State, Accept);
}

void TControl::DragDrop(TObject* Source, int32_t X, int32_t Y)
{
    if (OnDragDrop)
        OnDragDrop(this, Source, X, Y);
}

void TControl::DoEndDrag(TObject* Target, int32_t X, int32_t Y)
{
    if (OnEndDrag)
        OnEndDrag(this, Target, X, Y);
}

void TControl::Click()
{
    if (OnClick)
        OnClick(this);
}

void TControl::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    if (OnMouseDown)
        OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int32_t X, int32_t Y)
{
    if (OnMouseMove)
        OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    if (OnMouseUp)
        OnMouseUp(this, Button, Shift, X, Y);
}

bool TControl::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos)
{
    bool handled = false;
    if (OnMouseWheel)
        OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
    return handled;
}

void TControl::Resize()
{
    if (OnResize)
        OnResize(this);
}

// Only schedules painting, so several calls before the next paint event end in one paint; Update
// paints before it returns.
void TControl::Invalidate()
{
    if (QWidget* w = GetClientWidget())
        w->update();
}

void TControl::Update()
{
    if (QWidget* w = GetClientWidget(); w != nullptr && w->isVisible())
        w->repaint();
}

void TControl::Repaint()
{
    Invalidate();
    Update();
}

// Leaves the canvas brush solid and in this colour; a caller that needs its former brush has to
// set it again.
void FillGround(TCanvas& Canvas, const TRect& Area, TColor Color)
{
    Canvas.GetBrush()->SetStyle(bsSolid);
    Canvas.GetBrush()->SetColor(ColorToRGB(Color));
    Canvas.FillRect(Area);
}
