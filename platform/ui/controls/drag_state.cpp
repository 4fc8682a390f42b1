// The program's one drag between controls: its state, the steps that call the source and the targets, and the
// filter that takes the program's mouse and Escape while the drag is begun.
#include "platform/ui/controls/drag_state.h"

#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/widget_events.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace qm {
namespace {

// Screen points from and to a control's client area: through its widget when it shows one (the window system knows
// where that is), else through the controls' bounds.
TPoint ScreenPointOf(const TControl& Control, TPoint Client)
{
    if (const QWidget* w = Control.GetClientWidget()) {
        const QPoint p = w->mapToGlobal(QPoint(Client.X, Client.Y));
        return {p.x(), p.y()};
    }
    return Control.ClientToScreen(Client);
}

TPoint ClientPointOf(const TControl& Control, TPoint Screen)
{
    if (const QWidget* w = Control.GetClientWidget()) {
        const QPoint p = w->mapFromGlobal(QPoint(Screen.X, Screen.Y));
        return {p.x(), p.y()};
    }
    return Control.ScreenToClient(Screen);
}

// The enabled control under a screen point; nullptr over no control of the program.
TControl* ControlAtScreen(TPoint Screen)
{
    TControl* control = ControlOfWidget(QApplication::widgetAt(Screen.X, Screen.Y));
    return control != nullptr && control->GetEnabled() ? control : nullptr;
}

// Controls that a drag step holds while it calls into controls: one that goes meanwhile is cleared here.
std::vector<TControl**>& HeldControls()
{
    static std::vector<TControl**> held;
    return held;
}

class THeldControl
{
public:
    explicit THeldControl(TControl* Control) : FControl(Control) { HeldControls().push_back(&FControl); }
    ~THeldControl() { std::erase(HeldControls(), &FControl); }
    THeldControl(const THeldControl&) = delete;
    THeldControl& operator=(const THeldControl&) = delete;
    TControl* Get() const { return FControl; }

private:
    TControl* FControl;
};

} // namespace

// The drag: begun (waiting for the threshold) or running. User-interface thread only.
class TDragSession : public QObject
{
public:
    // Made with the first drag and kept to the end of the process: nothing of it runs after main.
    static TDragSession& Instance()
    {
        if (gSession == nullptr)
            gSession = new TDragSession;
        return *gSession;
    }
    // nullptr before the first drag.
    static TDragSession* Existing() { return gSession; }

    bool Begun() const { return FSource != nullptr; }
    bool RunsFor(const TControl& Control) const { return FRunning && FSource == &Control; }
    bool BegunBy(const TControl& Control) const { return FSource == &Control; }

    // Begins a drag while none is begun: the rest of the state is as Clear left it.
    void Begin(TControl& Source, TPoint Start, bool Immediate, int32_t Threshold)
    {
        FSource = &Source;
        FStart = ScreenPointOf(Source, Start);
        FLast = FStart;
        FThreshold = Threshold < 0 ? kDefaultDragThreshold : Threshold;
        ++FSerial;
        if (qApp != nullptr)
            qApp->installEventFilter(this);
        if (Immediate)
            Run();
    }

    // Ends the drag: the target under the pointer is left, dropped on when it accepts and Drop asks for it, and
    // the source hears the end. The state is cleared first, so that a handler may begin the next drag.
    void Finish(bool Drop)
    {
        if (!Begun())
            return;
        const bool ran = FRunning;
        const THeldControl source(FSource);
        const THeldControl target(FTarget);
        const bool accepted = FAccepted;
        const bool sourceDragged = FDragObject == nullptr;
        TObject* const dragged = Dragged();
        const TPoint point = FLast;
        Clear();
        if (!ran)
            return;
        if (target.Get() != nullptr)
            AskTarget(*target.Get(), dragged, point, dsDragLeave);
        // What is dragged must still be there to be dropped.
        const bool dropped = Drop && accepted && target.Get() != nullptr && (!sourceDragged || source.Get() != nullptr);
        if (dropped) {
            const TPoint p = ClientPointOf(*target.Get(), point);
            target.Get()->DragDrop(dragged, p.X, p.Y);
        }
        if (source.Get() == nullptr)
            return;
        TControl* const endedOn = dropped ? target.Get() : nullptr;
        const TPoint p = ClientPointOf(endedOn != nullptr ? *endedOn : *source.Get(), point);
        source.Get()->DoEndDrag(endedOn, p.X, p.Y);
    }

    void Forget(const TControl& Control)
    {
        for (TControl** held : HeldControls())
            if (*held == &Control)
                *held = nullptr;
        if (FTarget == &Control) {
            FTarget = nullptr;
            FAccepted = false;
            ShowCursor();
        }
        if (FSource == &Control)
            Clear();
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (!Begun() || !Watched->isWidgetType())
            return false;
        const auto* widget = static_cast<QWidget*>(Watched);
        switch (Event->type()) {
        case QEvent::MouseMove:
            return MouseMoved(widget, *static_cast<QMouseEvent*>(Event));
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            // A running drag keeps the pointer: a press reaches no control, and the right button cancels.
            const bool running = FRunning;
            if (running && static_cast<QMouseEvent*>(Event)->button() == Qt::RightButton)
                Step([this] { Finish(false); });
            return running;
        }
        case QEvent::MouseButtonRelease:
            return MouseReleased(widget, *static_cast<QMouseEvent*>(Event));
        case QEvent::ShortcutOverride:
            // Escape belongs to the drag, not to a shortcut of the window.
            if (FRunning && static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape) {
                Event->accept();
                return true;
            }
            return false;
        case QEvent::KeyPress:
            if (FRunning && static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape) {
                Step([this] { Finish(false); });
                return true;
            }
            return false;
        default:
            return false;
        }
    }

private:
    TDragSession() = default;

    static inline TDragSession* gSession = nullptr;

    // Asks Target whether it takes Dragged with the pointer at a screen point (entering, moving or leaving).
    static bool AskTarget(TControl& Target, TObject* Dragged, TPoint Screen, TDragState State)
    {
        const TPoint p = ClientPointOf(Target, Screen);
        bool accept = false;
        Target.DragOver(Dragged, p.X, p.Y, State, accept);
        return accept;
    }

    // Calls into controls where Qt calls the program: what they throw goes to the application.
    template <class F>
    static void Step(F Call)
    {
        RunAtBoundary(Call);
    }

    static TPoint GlobalPoint(const QWidget* Widget, const QMouseEvent& Event)
    {
        const QPoint p = Widget->mapToGlobal(Event.position().toPoint());
        return {p.x(), p.y()};
    }

    bool MouseMoved(const QWidget* Widget, const QMouseEvent& Event)
    {
        const TPoint at = GlobalPoint(Widget, Event);
        if (FRunning) {
            Step([&] { MoveTo(at); });
            return true;
        }
        // A waiting drag leaves the move to the control; it starts once the mouse is far enough.
        FLast = at;
        if (std::abs(at.X - FStart.X) >= FThreshold || std::abs(at.Y - FStart.Y) >= FThreshold)
            Step([this] { Run(); });
        return false;
    }

    bool MouseReleased(const QWidget* Widget, const QMouseEvent& Event)
    {
        if (Event.button() != Qt::LeftButton)
            return FRunning;
        if (!FRunning) {
            // Released before the mouse went far enough: no drag, and the release is the control's.
            Clear();
            return false;
        }
        const TPoint at = GlobalPoint(Widget, Event);
        Step([&] {
            const uint64_t serial = FSerial;
            MoveTo(at);
            if (Begun() && FSerial == serial)
                Finish(true);
        });
        return true;
    }

    // The drag starts to run: the source's OnStartDrag, then the control under the pointer is asked.
    void Run()
    {
        const uint64_t serial = FSerial;
        FRunning = true;
        TObject* dragObject = nullptr;
        try {
            FSource->DoStartDrag(dragObject);
        } catch (...) {
            if (Begun() && FSerial == serial)
                Clear();
            throw;
        }
        if (!Begun() || FSerial != serial)
            return;
        FDragObject = dragObject;
        ShowCursor();
        MoveTo(FLast);
    }

    // The pointer is at a screen point: a target it leaves hears so, the control under it is asked whether it takes
    // what is dragged (entering or moving), and the cursor shows the answer.
    void MoveTo(TPoint At)
    {
        const uint64_t serial = FSerial;
        const auto same = [&] { return Begun() && FSerial == serial; };
        FLast = At;
        const THeldControl under(ControlAtScreen(At));
        TDragState state = dsDragMove;
        if (under.Get() != FTarget) {
            if (TControl* left = FTarget) {
                FTarget = nullptr;
                FAccepted = false;
                AskTarget(*left, Dragged(), At, dsDragLeave);
                if (!same())
                    return;
            }
            FTarget = under.Get();
            state = dsDragEnter;
        }
        FAccepted = false;
        if (TControl* target = FTarget) {
            const bool accept = AskTarget(*target, Dragged(), At, state);
            if (!same())
                return;
            FAccepted = accept && FTarget == target;
        }
        ShowCursor();
    }

    void ShowCursor() const
    {
        if (FRunning && FSource != nullptr)
            ShowDragCursor(Screen()->GetCursors(FAccepted ? FSource->GetDragCursor() : crNoDrop));
    }

    void Clear()
    {
        const bool ran = FRunning;
        FSource = nullptr;
        FDragObject = nullptr;
        FTarget = nullptr;
        FAccepted = false;
        FRunning = false;
        ++FSerial;
        if (qApp != nullptr)
            qApp->removeEventFilter(this);
        if (ran)
            ShowDragCursor(0);
    }

    // What the targets are told is dragged.
    TObject* Dragged() const { return FDragObject != nullptr ? FDragObject : FSource; }

    TControl* FSource = nullptr;
    TObject* FDragObject = nullptr;
    TControl* FTarget = nullptr;
    bool FAccepted = false;
    bool FRunning = false;
    TPoint FStart{};
    TPoint FLast{};
    int32_t FThreshold = kDefaultDragThreshold;
    // Counts begins and ends, so that a step sees when a handler it called ended the drag or began another.
    uint64_t FSerial = 0;
};

void BeginControlDrag(TControl& Source, TPoint Start, bool Immediate, int32_t Threshold)
{
    TDragSession& session = TDragSession::Instance();
    if (!session.Begun())
        session.Begin(Source, Start, Immediate, Threshold);
}

void EndControlDrag(const TControl& Source, bool Drop)
{
    TDragSession* session = TDragSession::Existing();
    if (session != nullptr && session->BegunBy(Source))
        session->Finish(Drop);
}

bool ControlDragging(const TControl& Control)
{
    const TDragSession* session = TDragSession::Existing();
    return session != nullptr && session->RunsFor(Control);
}

void ForgetDragControl(const TControl& Control)
{
    if (TDragSession* session = TDragSession::Existing())
        session->Forget(Control);
}

} // namespace qm
