// The splitter: finding the control it resizes, the drag with its limits, and its painting.
#include "platform/ui/controls/splitter.h"

#include <algorithm>

// Resizes a neighbouring control as the user drags. MouseDown finds that control and records the
// mouse position and the control's size; MouseMove turns the distance from there into a new size
// through SizeFor; MouseUp ends the drag and fires OnMoved. A non-null FControl marks a drag in
// progress, and FDownAt and FStartSize count only during it.
TSplitter::TSplitter(TComponent* AOwner) : TGraphicControl(AOwner)
{
    SetAlign(alLeft);
    SetBounds(0, 0, 3, 100);
    SetCursor(crHSplit);
    SetColor(clBtnFace);
    SetParentColor(true);
}

TControl* TSplitter::FindResizedControl() const
{
    TWinControl* parent = GetParent();
    if (parent == nullptr)
        return nullptr;
    for (int32_t i = 0; i < parent->GetControlCount(); ++i) {
        TControl* c = parent->GetControls(i);
        if (c == this || !c->GetVisible() || c->GetAlign() != GetAlign())
            continue;
        // The edges must meet exactly: for alLeft, a control at 0 with width 100 matches a
        // splitter at 100, not one at 101.
        bool touches = false;
        switch (GetAlign()) {
        case alLeft:
            touches = c->GetLeft() + c->GetWidth() == GetLeft();
            break;
        case alRight:
            touches = c->GetLeft() == GetLeft() + GetWidth();
            break;
        case alTop:
            touches = c->GetTop() + c->GetHeight() == GetTop();
            break;
        case alBottom:
            touches = c->GetTop() == GetTop() + GetHeight();
            break;
        default:
            break;
        }
        if (touches)
            return c;
    }
    return nullptr;
}

int32_t TSplitter::SizeFor(int32_t Delta) const
{
    // Needs no null check: a drag starts only with a control that FindResizedControl took from the
    // parent.
    TWinControl* parent = GetParent();
    const bool horizontal = Horizontal();
    // The controls aligned on the same axis share the parent's client size; the others keep theirs.
    int32_t others = 0;
    for (int32_t i = 0; i < parent->GetControlCount(); ++i) {
        TControl* c = parent->GetControls(i);
        if (c == FControl || c == this || !c->GetVisible())
            continue;
        const TAlign a = c->GetAlign();
        if (horizontal && (a == alLeft || a == alRight))
            others += c->GetWidth();
        else if (!horizontal && (a == alTop || a == alBottom))
            others += c->GetHeight();
    }
    const TRect area = parent->GetAlignRect();
    const int32_t total = horizontal ? area.Right - area.Left : area.Bottom - area.Top;
    const int32_t own = horizontal ? GetWidth() : GetHeight();
    // In a width of 400 with 100 taken by others and a splitter of 3, a minimum of 30 gives 400 -
    // 100 - 3 - 30 = 267, which leaves 30 for the remaining area. The outer max keeps the upper
    // bound from falling below FMinSize, as std::clamp requires.
    const int32_t largest = std::max(total - others - own - FMinSize, FMinSize);
    // Dragging away from the control makes it larger for left and top splitters, smaller for right and bottom.
    const bool grows = GetAlign() == alLeft || GetAlign() == alTop;
    // From a start of 100, a Delta of 20 gives 120 for a left splitter and 80 for a right one.
    return std::clamp(FStartSize + (grows ? Delta : -Delta), FMinSize, largest);
}

void TSplitter::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft)
        return;
    FControl = FindResizedControl();
    if (FControl == nullptr)
        return;
    // X and Y are relative to the splitter, which itself moves as its neighbour is resized, so the
    // drag is measured in the parent's coordinates.
    const TPoint onParent{GetLeft() + X, GetTop() + Y};
    FDownAt = Horizontal() ? onParent.X : onParent.Y;
    FStartSize = Horizontal() ? FControl->GetWidth() : FControl->GetHeight();
}

void TSplitter::MouseMove(TShiftState Shift, int32_t X, int32_t Y)
{
    TGraphicControl::MouseMove(Shift, X, Y);
    if (FControl == nullptr || !Shift.Contains(ssLeft))
        return;
    const TPoint onParent{GetLeft() + X, GetTop() + Y};
    // The distance runs from the start of the drag, not from the last move, so mouse travel beyond
    // a limit doesn't add up as an error.
    const int32_t size = SizeFor((Horizontal() ? onParent.X : onParent.Y) - FDownAt);
    if (Horizontal())
        FControl->SetWidth(size);
    else
        FControl->SetHeight(size);
}

void TSplitter::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    if (Button != mbLeft || FControl == nullptr)
        return;
    // Cleared before OnMoved, so the handler runs with the drag already over.
    FControl = nullptr;
    if (OnMoved)
        OnMoved(this);
}

void TSplitter::Paint()
{
    TCanvas& canvas = *GetCanvas();
    FillGround(canvas, {0, 0, GetWidth(), GetHeight()}, GetColor());
}
