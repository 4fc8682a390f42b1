// Mouse and key events through the control's widget.
#include "tests/view/picture/mouse_events.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace qm::test {

namespace {

// Turns test input into Qt events and hands them to the control's client widget through sendEvent,
// which returns once the widget has handled them. The mouse methods all end in Send, which adds
// the held buttons from FButtons and the modifiers from FKeys, while Key builds its own event with
// FKeys. The held state therefore has to change before the event is sent.
Qt::MouseButton QtButton(TMouseButton Button)
{
    return Button == mbLeft ? Qt::LeftButton : Button == mbRight ? Qt::RightButton : Qt::MiddleButton;
}

TShiftStateItem HeldItem(TMouseButton Button)
{
    return Button == mbLeft ? ssLeft : Button == mbRight ? ssRight : ssMiddle;
}

Qt::KeyboardModifiers QtModifiers(TShiftState Keys)
{
    Qt::KeyboardModifiers m;
    if (Keys.Contains(ssShift))
        m |= Qt::ShiftModifier;
    if (Keys.Contains(ssAlt))
        m |= Qt::AltModifier;
    if (Keys.Contains(ssCtrl))
        m |= Qt::ControlModifier;
    return m;
}

int QtKey(uint16_t VirtualKey)
{
    switch (VirtualKey) {
    case VK_TAB:
        return Qt::Key_Tab;
    case VK_LEFT:
        return Qt::Key_Left;
    case VK_UP:
        return Qt::Key_Up;
    case VK_RIGHT:
        return Qt::Key_Right;
    case VK_DOWN:
        return Qt::Key_Down;
    case VK_SHIFT:
        return Qt::Key_Shift;
    default:
        // Letters are placed by their distance from 'A': 'C' gives Key_A + 2, which is Key_C.
        return Qt::Key_A + (VirtualKey - 'A');
    }
}

} // namespace

void TMouse::Press(int32_t X, int32_t Y, TMouseButton Button)
{
    FButtons.Include(HeldItem(Button));
    Send(kPress, X, Y, Button);
}

void TMouse::Release(int32_t X, int32_t Y, TMouseButton Button)
{
    // Cleared before sending, because Qt leaves the released button out of a release event's
    // buttons().
    FButtons.Exclude(HeldItem(Button));
    Send(kRelease, X, Y, Button);
}

void TMouse::Move(int32_t X, int32_t Y)
{
    Send(kMove, X, Y, mbLeft);
}

void TMouse::Drag(std::initializer_list<TPoint> Path)
{
    const TPoint* p = Path.begin();
    // The path needs at least one point; with exactly one, the loop sends no move and the release
    // lands on the press.
    Press(p->X, p->Y);
    for (++p; p != Path.end(); ++p)
        Move(p->X, p->Y);
    const TPoint& last = *(Path.end() - 1);
    Release(last.X, last.Y);
}

void TMouse::DoubleClick(int32_t X, int32_t Y)
{
    Click(X, Y);
    // Click has already cleared the left button, so it is marked held again until Release.
    FButtons.Include(ssLeft);
    Send(kDouble, X, Y, mbLeft);
    Release(X, Y);
}

void TMouse::Key(uint16_t VirtualKey)
{
    QKeyEvent e(QEvent::KeyPress, QtKey(VirtualKey), QtModifiers(FKeys));
    QCoreApplication::sendEvent(FControl.GetClientWidget(), &e);
}

void TMouse::Send(TKind Kind, int32_t X, int32_t Y, TMouseButton Button)
{
    // Indexed by TKind, so the order must match that enum.
    static constexpr QEvent::Type kTypes[] = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseMove,
                                              QEvent::MouseButtonDblClick};
    Qt::MouseButtons held;
    for (const TMouseButton b : {mbLeft, mbRight, mbMiddle})
        if (FButtons.Contains(HeldItem(b)))
            held |= QtButton(b);
    const QPointF at(X, Y);
    QMouseEvent e(kTypes[Kind], at, at, Kind == kMove ? Qt::NoButton : QtButton(Button), held, QtModifiers(FKeys));
    QCoreApplication::sendEvent(FControl.GetClientWidget(), &e);
}

} // namespace qm::test
