// The table of windows by handle, window bounds, frames and moves, and each window's widgets made on demand.
#include "platform/ui/windows/window.h"
#include "platform/ui/windows/window_list.h"

#include "platform/base/flag_scope.h"
#include "platform/base/system_colours.h"
#include "platform/gfx/qt_colour.h"

#include <QCloseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace {

// Handles are numbered from 1 and never reused, so that a stale handle finds no window.
struct TWindowTable
{
    std::mutex Lock;
    HWND Next = 1;
    std::unordered_map<HWND, TPlatformWindow*> Windows;
};

TWindowTable& Table()
{
    // Kept to the end of the process, so that nothing of it runs after main.
    static TWindowTable* const table = new TWindowTable;
    return *table;
}

// Marks the widgets that a control owns itself.
constexpr const char* kControlOwned = "qmControlOwned";

int ToInt(int64_t v)
{
    return static_cast<int>(std::clamp<int64_t>(v, 0, INT32_MAX));
}

// The widget of a whole window: it draws a child window's frame and tells the host what the window system did to
// a top-level one.
class TFrameWidget : public QWidget
{
public:
    explicit TFrameWidget(TPlatformWindow& window) : FWindow(window) {}

    bool Syncing = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const TRect frame = FWindow.GetFrame();
        if (FWindow.GetTopLevel() || frame.Left <= 0)
            return;
        QPainter p(this);
        const QRect r = rect().adjusted(0, 0, -1, -1);
        if (frame.Left == 1) {
            p.setPen(qm::QtColorOf(clWindowFrame));
            p.drawRect(r);
            return;
        }
        // The sunken edge: a shadowed outer line and a dark inner one on the top and left, light ones below.
        DrawEdgeLines(p, r, qm::QtColorOf(clBtnShadow), qm::QtColorOf(clBtnHighlight));
        DrawEdgeLines(p, r.adjusted(1, 1, -1, -1), qm::QtColorOf(cl3DDkShadow), qm::QtColorOf(cl3DLight));
    }

    void resizeEvent(QResizeEvent*) override { FrameMoved(); }
    void moveEvent(QMoveEvent*) override { FrameMoved(); }

    void closeEvent(QCloseEvent* event) override
    {
        TWindowHost* host = FWindow.GetHost();
        if (host != nullptr)
            qm::RunAtBoundary([&] { host->FrameCloseRequested(); });
        // The host hides or frees the window itself; Qt must not do it behind its back.
        event->ignore();
    }

private:
    static void DrawEdgeLines(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
    {
        p.setPen(topLeft);
        p.drawLine(r.left(), r.bottom(), r.left(), r.top());
        p.drawLine(r.left(), r.top(), r.right(), r.top());
        p.setPen(bottomRight);
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        p.drawLine(r.right(), r.bottom(), r.right(), r.top());
    }

    // A top-level window moved or sized by the window system: the outer bounds follow its client geometry.
    void FrameMoved()
    {
        if (Syncing || !FWindow.GetTopLevel() || !isWindow())
            return;
        const TRect frame = FWindow.GetFrame();
        const QRect g = geometry();
        const TRect bounds{g.x() - frame.Left, g.y() - frame.Top, g.x() + g.width() + frame.Right,
                           g.y() + g.height() + frame.Bottom};
        if (bounds == FWindow.GetBounds())
            return;
        TWindowHost* host = FWindow.GetHost();
        if (host != nullptr)
            qm::RunAtBoundary([&] { host->FrameBoundsChanged(bounds); });
        else
            FWindow.SetBounds(bounds);
    }

    TPlatformWindow& FWindow;
};

} // namespace

void TPlatformWindow::TWidgetDelete::operator()(QWidget* Widget) const
{
    delete Widget;
}

TPlatformWindow::TPlatformWindow(TWindowHost* Host) : FHost(Host)
{
    TWindowTable& table = Table();
    const std::lock_guard guard(table.Lock);
    FHandle = table.Next++;
    table.Windows.emplace(FHandle, this);
    for (TScrollBarState& bar : FScrollBars)
        bar.SetOnChange([this] { BarChanged(); });
}

void TPlatformWindow::BarChanged()
{
    SyncWidget();
    const TRect client = GetClientRect();
    if (client == FLastClient || FTellingHost)
        return;
    FLastClient = client;
    if (FHost != nullptr) {
        const qm::TFlagScope telling(FTellingHost);
        FHost->ClientAreaChanged();
    }
}

TPlatformWindow::~TPlatformWindow()
{
    Retire();
    // Widgets of other controls shown inside this one belong to those controls, not to Qt's parent chain.
    if (FClient != nullptr) {
        for (QWidget* child : FClient->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->property(kControlOwned).toBool()) {
                child->hide();
                child->setParent(nullptr);
            }
        }
    }
}

void TPlatformWindow::Retire()
{
    {
        TWindowTable& table = Table();
        const std::lock_guard guard(table.Lock);
        table.Windows.erase(FHandle);
    }
    FHost = nullptr;
    // Out of its parent's widget, so that nothing but this object deletes it, whenever that happens.
    if (FWidget) {
        FWidget->hide();
        FWidget->setParent(nullptr);
    }
}

void TPlatformWindow::ForwardScrollActions(QScrollBar& Bar, uint32_t Msg)
{
    // What the user does with a bar reaches the window as the system's scroll messages: the scroll code in the
    // low word of wParam, the thumb position in the high word.
    const auto send = [this, Msg](int32_t code, int position) {
        TMessage message;
        message.Msg = Msg;
        message.WParam =
            static_cast<WPARAM>((static_cast<uint32_t>(position) & 0xFFFFu) << 16 | static_cast<uint32_t>(code));
        qm::RunAtBoundary([&] { Dispatch(message); });
    };
    QObject::connect(&Bar, &QAbstractSlider::actionTriggered, &Bar, [&Bar, send](int action) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            send(SB_LINEDOWN, 0);
            break;
        case QAbstractSlider::SliderSingleStepSub:
            send(SB_LINEUP, 0);
            break;
        case QAbstractSlider::SliderPageStepAdd:
            send(SB_PAGEDOWN, 0);
            break;
        case QAbstractSlider::SliderPageStepSub:
            send(SB_PAGEUP, 0);
            break;
        case QAbstractSlider::SliderToMinimum:
            send(SB_TOP, 0);
            break;
        case QAbstractSlider::SliderToMaximum:
            send(SB_BOTTOM, 0);
            break;
        case QAbstractSlider::SliderMove:
            send(SB_THUMBTRACK, Bar.sliderPosition());
            break;
        default:
            break;
        }
    });
    QObject::connect(&Bar, &QAbstractSlider::sliderReleased, &Bar, [&Bar, send] {
        send(SB_THUMBPOSITION, Bar.sliderPosition());
        send(SB_ENDSCROLL, 0);
    });
}

void TPlatformWindow::Dispatch(TMessage& Message)
{
    if (FHost != nullptr)
        FHost->WindowProc(Message);
}

void TPlatformWindow::SetBounds(const TRect& Bounds)
{
    FBounds = Bounds;
    FLastClient = GetClientRect();
    SyncWidget();
}

void TPlatformWindow::SetFrame(const TRect& Insets, bool TopLevel)
{
    FFrame = Insets;
    FTopLevel = TopLevel;
    FLastClient = GetClientRect();
    SyncWidget();
    if (FWidget)
        FWidget->update();
}

TRect TPlatformWindow::GetClientRect() const
{
    int64_t width = static_cast<int64_t>(FBounds.Right) - FBounds.Left - FFrame.Left - FFrame.Right;
    int64_t height = static_cast<int64_t>(FBounds.Bottom) - FBounds.Top - FFrame.Top - FFrame.Bottom;
    if (FScrollBars[SB_VERT].GetVisible())
        width -= kScrollBarThickness;
    if (FScrollBars[SB_HORZ].GetVisible())
        height -= kScrollBarThickness;
    return {0, 0, ToInt(width), ToInt(height)};
}

TScrollBarState* TPlatformWindow::ScrollBar(int32_t Bar)
{
    if (Bar < SB_HORZ || Bar > SB_CTL)
        return nullptr;
    return &FScrollBars[static_cast<size_t>(Bar)];
}

QWidget* TPlatformWindow::HandleNeeded()
{
    assert(qm::IsUserInterfaceThread());
    if (!FWidget) {
        FWidget.reset(new TFrameWidget(*this));
        qm::MarkControlOwned(FWidget.get());
        ForwardScrollActions(*new QScrollBar(Qt::Horizontal, FWidget.get()), WM_HSCROLL);
        ForwardScrollActions(*new QScrollBar(Qt::Vertical, FWidget.get()), WM_VSCROLL);
        FClient = FHost != nullptr ? FHost->CreateClientWidget(FWidget.get()) : new QWidget(FWidget.get());
        SyncWidget();
    }
    return FWidget.get();
}

void TPlatformWindow::SyncWidget()
{
    if (!FWidget)
        return;
    auto* frameWidget = static_cast<TFrameWidget*>(FWidget.get());
    const qm::TFlagScope syncing(frameWidget->Syncing);
    const TRect client = GetClientRect();
    const bool vertical = FScrollBars[SB_VERT].GetVisible();
    const bool horizontal = FScrollBars[SB_HORZ].GetVisible();
    const int barW = vertical ? kScrollBarThickness : 0;
    const int barH = horizontal ? kScrollBarThickness : 0;
    // A top-level window's widget is its client area with the bars; the window system draws the rest.
    const TRect inner = FTopLevel ? TRect{0, 0, 0, 0} : FFrame;
    if (FTopLevel)
        FWidget->setGeometry(FBounds.Left + FFrame.Left, FBounds.Top + FFrame.Top, client.Right + barW,
                             client.Bottom + barH);
    else
        FWidget->setGeometry(FBounds.Left, FBounds.Top, ToInt(static_cast<int64_t>(FBounds.Right) - FBounds.Left),
                             ToInt(static_cast<int64_t>(FBounds.Bottom) - FBounds.Top));
    if (FClient != nullptr)
        FClient->setGeometry(inner.Left, inner.Top, client.Right, client.Bottom);
    for (QScrollBar* bar : FWidget->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly)) {
        const bool isHorizontal = bar->orientation() == Qt::Horizontal;
        FScrollBars[isHorizontal ? SB_HORZ : SB_VERT].ApplyTo(*bar);
        bar->setGeometry(isHorizontal
                             ? QRect(inner.Left, inner.Top + client.Bottom, client.Right, kScrollBarThickness)
                             : QRect(inner.Left + client.Right, inner.Top, kScrollBarThickness, client.Bottom));
    }
}

namespace qm {

void MarkControlOwned(QWidget* Widget)
{
    Widget->setProperty(kControlOwned, true);
}

} // namespace qm

TPlatformWindow* FindPlatformWindow(HWND Handle)
{
    TWindowTable& table = Table();
    const std::lock_guard guard(table.Lock);
    const auto found = table.Windows.find(Handle);
    return found != table.Windows.end() ? found->second : nullptr;
}

bool IsWindow(HWND Window)
{
    return FindPlatformWindow(Window) != nullptr;
}

std::vector<HWND> WindowHandles()
{
    TWindowTable& table = Table();
    std::vector<HWND> handles;
    {
        const std::lock_guard guard(table.Lock);
        handles.reserve(table.Windows.size());
        for (const auto& [handle, window] : table.Windows)
            handles.push_back(handle);
    }
    // Handles count up, so their order is the order the windows were made in.
    std::sort(handles.begin(), handles.end());
    return handles;
}

bool GetWindowRect(HWND Window, TRect& Rect)
{
    const TPlatformWindow* w = FindPlatformWindow(Window);
    if (w == nullptr)
        return false;
    Rect = w->GetBounds();
    return true;
}

bool GetClientRect(HWND Window, TRect& Rect)
{
    const TPlatformWindow* w = FindPlatformWindow(Window);
    if (w == nullptr)
        return false;
    Rect = w->GetClientRect();
    return true;
}

bool SetWindowPos(HWND Window, HWND /*InsertAfter*/, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                  uint32_t Flags)
{
    TPlatformWindow* w = FindPlatformWindow(Window);
    if (w == nullptr)
        return false;
    const TRect old = w->GetBounds();
    const int64_t left = (Flags & SWP_NOMOVE) ? old.Left : X;
    const int64_t top = (Flags & SWP_NOMOVE) ? old.Top : Y;
    const int64_t width = (Flags & SWP_NOSIZE) ? static_cast<int64_t>(old.Right) - old.Left : Width;
    const int64_t height = (Flags & SWP_NOSIZE) ? static_cast<int64_t>(old.Bottom) - old.Top : Height;
    const auto fit = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    const TRect bounds = Rect(fit(left), fit(top), fit(left + width), fit(top + height));
    // A control keeps its own bounds: it hears of the move and sets the window's bounds itself.
    if (TWindowHost* host = w->GetHost())
        host->FrameBoundsChanged(bounds);
    else
        w->SetBounds(bounds);
    return true;
}
