// The thumbnail grid the mouse and key tests drive, and the Qt events they send it.
#include "thumbnail_input_support.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>

namespace qm::test {

namespace {

// Builds a thumbnail view with fixed cells and turns the tests' calls into Qt mouse and key events
// for its client widget. Mouse calls pass through SendMouse and keys through Key, and both
// translate the shift state here, so the modifiers travel inside the event. Delivery is
// synchronous: a test can read the view's state as soon as the call returns.
Qt::KeyboardModifiers Modifiers(TShiftState Shift)
{
    Qt::KeyboardModifiers keys;
    if (Shift.Contains(ssShift))
        keys |= Qt::ShiftModifier;
    if (Shift.Contains(ssCtrl))
        keys |= Qt::ControlModifier;
    if (Shift.Contains(ssAlt))
        keys |= Qt::AltModifier;
    return keys;
}

void SendMouse(TCorvaneMView& View, QEvent::Type Type, TPoint At, Qt::MouseButton Button, Qt::MouseButtons Buttons,
               TShiftState Shift)
{
    // The same point serves as local and global position; the widget's place on the screen is not
    // added.
    const QPointF point(At.X, At.Y);
    QMouseEvent event(Type, point, point, Button, Buttons, Modifiers(Shift));
    QCoreApplication::sendEvent(View.GetClientWidget(), &event);
}

} // namespace

TThumbnailGrid::TThumbnailGrid(int32_t Count, int32_t Columns, int32_t ClientWidth, int32_t ClientHeight)
    : FView(ClientWidth, ClientHeight)
{
    // Bars would take room from the client area, and the tests work out pages and scroll positions
    // from its exact size.
    FView->SetScrollBars(ssNone);
    FView->SetThumbWidth(kCell);
    FView->SetThumbHeight(kCell);
    for (int32_t i = 0; i < Count; ++i)
        FView->AppendImage2(4, 4, cv24RGB);
    FView->Deselect();
    FView->SetGridWidth(Columns);
}

TPoint TThumbnailGrid::Centre(int32_t idx) const
{
    // Unscrolled with four columns, image 5 starts at (28, 28), so its middle is (38, 38).
    return TPoint{FView->GetImageX(idx) - FView->GetViewX() + kCell / 2,
                  FView->GetImageY(idx) - FView->GetViewY() + kCell / 2};
}

void TThumbnailGrid::Press(TPoint At, TShiftState Shift)
{
    SendMouse(*FView, QEvent::MouseButtonPress, At, Qt::LeftButton, Qt::LeftButton, Shift);
}

void TThumbnailGrid::Release(TPoint At, TShiftState Shift)
{
    SendMouse(*FView, QEvent::MouseButtonRelease, At, Qt::LeftButton, Qt::NoButton, Shift);
}

void TThumbnailGrid::Click(int32_t idx, TShiftState Shift)
{
    Press(Centre(idx), Shift);
    // The centre is worked out again, so the release still hits the image if the press scrolled
    // the grid.
    Release(Centre(idx), Shift);
}

void TThumbnailGrid::DoubleClick(TPoint At)
{
    SendMouse(*FView, QEvent::MouseButtonDblClick, At, Qt::LeftButton, Qt::LeftButton, {});
}

void TThumbnailGrid::Move(TPoint To, bool Held)
{
    // No button causes a move, so a held one shows only in the set of buttons.
    SendMouse(*FView, QEvent::MouseMove, To, Qt::NoButton, Held ? Qt::LeftButton : Qt::NoButton, {});
}

void TThumbnailGrid::Key(int QtKey, TShiftState Shift)
{
    QKeyEvent press(QEvent::KeyPress, QtKey, Modifiers(Shift));
    QCoreApplication::sendEvent(FView->GetClientWidget(), &press);
    QKeyEvent release(QEvent::KeyRelease, QtKey, Modifiers(Shift));
    QCoreApplication::sendEvent(FView->GetClientWidget(), &release);
}

std::vector<int32_t> TThumbnailGrid::Selection() const
{
    std::vector<int32_t> list;
    for (int32_t i = 0; i < FView->GetMultiSelectedImagesCount(); ++i)
        list.push_back(FView->GetMultiSelectedImages(i));
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace qm::test
