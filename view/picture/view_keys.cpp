// TCorvaneView's keyboard, focus and double click: the adding cursors while Shift is held, the navigation keys the
// application claims for the view, and the double click that closes a polygon selection.
#include "view/picture/corvane_view.h"

void TCorvaneView::KeyDown(uint16_t& Key, TShiftState Shift)
{
    TCVView::KeyDown(Key, Shift);
    if (!AddsToSelection(Shift))
        return;
    if (FRememberedCursor == 1785)
        SetTempCursor(1791);
    else if (FRememberedCursor == 1793)
        SetTempCursor(1794);
}

void TCorvaneView::KeyUp(uint16_t& Key, TShiftState Shift)
{
    TCVView::KeyUp(Key, Shift);
    if (!Shift.Contains(ssShift) && AllowMultiSelection)
        RestoreCursor();
}

void TCorvaneView::HandleSpecialKey(TMessage& Message)
{
    TCVView::WndProc(Message);
    if (!OnSpecialKey)
        return;
    bool handled = false;
    OnSpecialKey(this, static_cast<uint16_t>(Message.WParam), qm::KeyboardShiftState(), handled);
    if (handled)
        Message.Result = 1;
}

void TCorvaneView::DoDoubleClickEx(bool Shift)
{
    if (!FInteraction.PolygonOpen || FInteraction.LassoOpen)
        return;
    // The second press of the double click added a point of its own.
    AnimPolygonRemoveLastPoint(SelPolygon().Handle);
    if (!(Shift && AllowMultiSelection))
        FSelectionMask.Empty();
    EndSelect();
    Update();
    FInteraction.PolygonOpen = false;
    DoSelectionChange();
}
