// The event watcher between a control's widget and the control: mouse, wheel, keys, focus, enter and leave become
// messages; paint events paint the control's surface and show it.
#include "platform/ui/controls/widget_events.h"

#include "platform/gfx/dib.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/windows/forms.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

constinit Qt::KeyboardModifiers gModifiers{};

WPARAM MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    WPARAM keys = 0;
    if (buttons & Qt::LeftButton)
        keys |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        keys |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        keys |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        keys |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        keys |= MK_CONTROL;
    return keys;
}

// The message of a button going down, up or double-clicked; WM_NULL for other buttons.
uint32_t ButtonMessage(Qt::MouseButton button, QEvent::Type type)
{
    const int kind = type == QEvent::MouseButtonPress ? 0 : type == QEvent::MouseButtonRelease ? 1 : 2;
    switch (button) {
    case Qt::LeftButton:
        return std::array{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK}[kind];
    case Qt::RightButton:
        return std::array{WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK}[kind];
    case Qt::MiddleButton:
        return std::array{WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK}[kind];
    default:
        return WM_NULL;
    }
}

// The keys a form navigates with.
bool IsNavigationKey(uint16_t key)
{
    return key == VK_TAB || (key >= VK_LEFT && key <= VK_DOWN);
}

LPARAM PointParam(const QPointF& p)
{
    return MakeLParam(static_cast<int32_t>(std::floor(p.x())), static_cast<int32_t>(std::floor(p.y())));
}

// Shows the rectangle of a 32-bit surface on the widget being painted.
void ShowSurface(QWidget* widget, TBitmap& surface, const QRect& area)
{
    const qm::TPixelSurface s = qm::SurfaceOf(surface);
    if (s.IsEmpty())
        return;
    const QImage image(s.Bits, s.Width, s.Height, static_cast<qsizetype>(s.Stride), QImage::Format_RGB32);
    QPainter painter(widget);
    const QRect r = area.intersected(image.rect());
    painter.drawImage(r, image, r);
}

// Whether the control shows its hint: its own choice, or its parent's while it follows the parent.
bool ShowsHint(const TControl& Control)
{
    if (Control.GetShowHint())
        return true;
    const TWinControl* parent = Control.GetParent();
    return Control.GetParentShowHint() && parent != nullptr && ShowsHint(*parent);
}

// The hint for the point of the control's client area: a windowless child's under it (speed buttons and labels
// have no widget of their own), else the control's own; empty when the control there shows none.
std::string HintAt(TControl& Control, const QPoint& At)
{
    if (auto* container = dynamic_cast<TWinControl*>(&Control))
        for (int32_t i = container->GetControlCount() - 1; i >= 0; --i) {
            TControl* child = container->GetControls(i);
            if (dynamic_cast<TWinControl*>(child) != nullptr || !child->GetVisible())
                continue;
            const TRect r = child->GetBoundsRect();
            if (At.x() >= r.Left && At.x() < r.Right && At.y() >= r.Top && At.y() < r.Bottom)
                return ShowsHint(*child) ? child->GetHint() : std::string();
        }
    return ShowsHint(Control) ? Control.GetHint() : std::string();
}

} // namespace

namespace qm {

class TWidgetEvents : public QObject
{
public:
    TWidgetEvents(QWidget* widget, TControl* control, bool consume)
        : QObject(widget), FWidget(widget), FControl(control), FConsume(consume)
    {
        widget->installEventFilter(this);
        widget->setMouseTracking(true);
        if (consume)
            widget->setAttribute(Qt::WA_OpaquePaintEvent);
    }

    void Stop() { FControl = nullptr; }
    TControl* Control() const { return FControl; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != FWidget || FControl == nullptr)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            auto* e = static_cast<QMouseEvent*>(event);
            gModifiers = e->modifiers();
            const uint32_t msg = ButtonMessage(e->button(), e->type());
            if (msg != WM_NULL)
                Send(msg, MouseKeys(e->buttons(), e->modifiers()), PointParam(e->position()));
            return FConsume;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            gModifiers = e->modifiers();
            Send(WM_MOUSEMOVE, MouseKeys(e->buttons(), e->modifiers()), PointParam(e->position()));
            return FConsume;
        }
        case QEvent::Wheel: {
            auto* e = static_cast<QWheelEvent*>(event);
            gModifiers = e->modifiers();
            const int delta = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
            const WPARAM w = (static_cast<WPARAM>(static_cast<uint16_t>(static_cast<int16_t>(delta))) << 16) |
                             MouseKeys(e->buttons(), e->modifiers());
            Send(WM_MOUSEWHEEL, w, PointParam(e->globalPosition()));
            return FConsume;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* e = static_cast<QKeyEvent*>(event);
            gModifiers = e->modifiers();
            const bool down = e->type() == QEvent::KeyPress;
            const uint16_t key = VirtualKeyOfQtKey(e->key());
            // Ctrl+Tab and Ctrl+Page Up or Down are the form's first: a page control turns its pages.
            if (down && e->modifiers().testFlag(Qt::ControlModifier) &&
                (key == VK_TAB || key == VK_PRIOR || key == VK_NEXT) && GetParentForm(FControl) != nullptr &&
                OfferDialogKey(key))
                return true;
            // A navigation key on a form belongs to the form unless the control takes it: Tab then moves the
            // focus, as the widget does with a key it does not take.
            if (IsNavigationKey(key) && GetParentForm(FControl) != nullptr && Send(CM_WANTSPECIALKEY, key, 0) == 0)
                return false;
            // Enter and Escape the control does not take are the form's: its default and cancel buttons.
            if (down && (key == VK_RETURN || key == VK_ESCAPE) && GetParentForm(FControl) != nullptr &&
                Send(CM_WANTSPECIALKEY, key, 0) == 0 && OfferDialogKey(key))
                return true;
            if (key != 0)
                Send(down ? WM_KEYDOWN : WM_KEYUP, key, 0);
            // A character typed with Alt that no access key took types nothing, in the control or in a widget
            // that edits by itself (Alt with Ctrl is how some keyboards type their third characters).
            const Qt::KeyboardModifiers mods = e->modifiers();
            const bool altCharacter = down && mods.testFlag(Qt::AltModifier) && !mods.testFlag(Qt::ControlModifier) &&
                                      !e->text().isEmpty() && e->text().front().isPrint();
            if (down && FControl != nullptr && !altCharacter)
                for (const char16_t c : e->text().toStdU16String())
                    Send(WM_CHAR, c, 0);
            return FConsume || altCharacter;
        }
        case QEvent::FocusIn: {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            const bool byKeyboard =
                reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
            Send(WM_SETFOCUS, 0, byKeyboard ? kFocusByKeyboard : 0);
            return false;
        }
        case QEvent::FocusOut:
            Send(WM_KILLFOCUS, 0, 0);
            return false;
        case QEvent::Enter:
            Send(CM_MOUSEENTER, 0, 0);
            return false;
        case QEvent::Leave:
            Send(CM_MOUSELEAVE, 0, 0);
            return false;
        case QEvent::Paint:
            return Paint(static_cast<QPaintEvent*>(event)->rect());
        case QEvent::ToolTip: {
            auto* e = static_cast<QHelpEvent*>(event);
            const std::string hint = HintAt(*FControl, e->pos());
            if (hint.empty())
                QToolTip::hideText();
            else
                QToolTip::showText(e->globalPos(), QString::fromStdString(hint), FWidget);
            return true;
        }
        default:
            return false;
        }
    }

private:
    // The message's result; 0 when the control is gone.
    LRESULT Send(uint32_t msg, WPARAM w, LPARAM l)
    {
        // The control may be freed by its handler: the watcher is then stopped and the widget kept until the
        // boundary call returns.
        TControl* control = FControl;
        LRESULT result = 0;
        if (control != nullptr)
            RunAtBoundary([&] { result = control->Perform(msg, w, l); });
        return result;
    }

    // Offers the key to the control's form; true when one of its controls acted on it.
    bool OfferDialogKey(uint16_t key)
    {
        TCustomForm* form = GetParentForm(FControl);
        LRESULT result = 0;
        RunAtBoundary([&] { result = form->Perform(CM_DIALOGKEY, key, 0); });
        return result != 0;
    }

    bool Paint(const QRect& area)
    {
        if (FControl == nullptr || FControl->GetSurface() == nullptr)
            return false;
        Send(WM_PAINT, 0, 0);
        if (FControl != nullptr)
            if (TBitmap* surface = FControl->GetSurface())
                ShowSurface(FWidget, *surface, area);
        return true;
    }

    QWidget* FWidget;
    TControl* FControl;
    bool FConsume;
};

TWidgetEvents* ForwardWidgetEvents(QWidget* Widget, TControl* Control, bool ConsumeInput)
{
    return new TWidgetEvents(Widget, Control, ConsumeInput);
}

void StopWidgetEvents(TWidgetEvents* Events)
{
    if (Events != nullptr)
        Events->Stop();
}

TControl* ControlOfWidget(const QWidget* Widget)
{
    for (const QWidget* w = Widget; w != nullptr; w = w->parentWidget())
        for (QObject* child : w->children())
            if (const auto* events = dynamic_cast<const TWidgetEvents*>(child);
                events != nullptr && events->Control() != nullptr)
                return events->Control();
    return nullptr;
}

uint16_t VirtualKeyOfQtKey(int QtKey)
{
    if (QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z)
        return static_cast<uint16_t>('A' + (QtKey - Qt::Key_A));
    if (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9)
        return static_cast<uint16_t>('0' + (QtKey - Qt::Key_0));
    if (QtKey >= Qt::Key_F1 && QtKey <= Qt::Key_F24)
        return static_cast<uint16_t>(VK_F1 + (QtKey - Qt::Key_F1));
    switch (QtKey) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Alt:
        return VK_MENU;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Delete:
        return VK_DELETE;
    case Qt::Key_Plus:
        return VK_ADD;
    case Qt::Key_Minus:
        return VK_SUBTRACT;
    default:
        return 0;
    }
}

TShiftState KeyboardShiftState()
{
    TShiftState s;
    if (gModifiers & Qt::ShiftModifier)
        s.Include(ssShift);
    if (gModifiers & Qt::ControlModifier)
        s.Include(ssCtrl);
    if (gModifiers & Qt::AltModifier)
        s.Include(ssAlt);
    return s;
}

TShiftState MouseShiftState(WPARAM Keys)
{
    TShiftState s;
    if (Keys & MK_SHIFT)
        s.Include(ssShift);
    if (Keys & MK_CONTROL)
        s.Include(ssCtrl);
    if (Keys & MK_LBUTTON)
        s.Include(ssLeft);
    if (Keys & MK_RBUTTON)
        s.Include(ssRight);
    if (Keys & MK_MBUTTON)
        s.Include(ssMiddle);
    if (gModifiers & Qt::AltModifier)
        s.Include(ssAlt);
    return s;
}

} // namespace qm
