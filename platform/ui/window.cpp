// The table of windows by handle, window bounds and moves, and each window's widget made on demand.
#include "platform/ui/window.h"

#include <QApplication>
#include <QScrollBar>
#include <QThread>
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
    // Guards the counter and the map, not the windows in it: a pointer from FindPlatformWindow is
    // used after the lock is released and lasts only as long as its window.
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

constexpr int kBarThickness = 17;

} // namespace

TPlatformWindow::TPlatformWindow()
{
    TWindowTable& table = Table();
    const std::lock_guard guard(table.Lock);
    FHandle = table.Next++;
    table.Windows.emplace(FHandle, this);
    // The callback holds this, as the table does, so a window must stay at its address; its
    // copying is deleted in the class.
    for (TScrollBarState& bar : FScrollBars)
        bar.SetOnChange([this] { SyncWidget(); });
}

TPlatformWindow::~TPlatformWindow()
{
    TWindowTable& table = Table();
    const std::lock_guard guard(table.Lock);
    table.Windows.erase(FHandle);
}

void TPlatformWindow::SetBounds(const TRect& Bounds)
{
    FBounds = Bounds;
    SyncWidget();
}

TScrollBarState* TPlatformWindow::ScrollBar(int32_t Bar)
{
    if (Bar < SB_HORZ || Bar > SB_CTL)
        return nullptr;
    return &FScrollBars[static_cast<size_t>(Bar)];
}

// Later calls return the same widget, which the window owns; callers must not delete it.
QWidget* TPlatformWindow::HandleNeeded()
{
    assert(QApplication::instance() != nullptr && QThread::currentThread() == QApplication::instance()->thread());
    if (!FWidget) {
        FWidget = std::make_unique<QWidget>();
        // The widget owns both bars. No pointer to them is kept: SyncWidget finds them as direct
        // children and tells them apart by orientation.
        new QScrollBar(Qt::Horizontal, FWidget.get());
        new QScrollBar(Qt::Vertical, FWidget.get());
        SyncWidget();
    }
    return FWidget.get();
}

// Does nothing until HandleNeeded has made the widget, so bounds and scroll bars can change
// headless; the first call after that brings everything over.
void TPlatformWindow::SyncWidget()
{
    if (!FWidget)
        return;
    // Subtracted in 64 bits, since the difference of two 32-bit edges may not fit in 32. Inverted
    // bounds give an empty widget: Left 100 and Right 40 make -60, which becomes 0.
    const int64_t width = static_cast<int64_t>(FBounds.Right) - FBounds.Left;
    const int64_t height = static_cast<int64_t>(FBounds.Bottom) - FBounds.Top;
    FWidget->setGeometry(FBounds.Left, FBounds.Top, static_cast<int>(std::max<int64_t>(width, 0)),
                         static_cast<int>(std::max<int64_t>(height, 0)));
    for (QScrollBar* bar : FWidget->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly)) {
        const bool horizontal = bar->orientation() == Qt::Horizontal;
        FScrollBars[horizontal ? SB_HORZ : SB_VERT].ApplyTo(*bar);
        const QRect client = FWidget->rect();
        // In a client area of 300 by 200 the horizontal bar lies at (0, 183), 300 wide, and the
        // vertical one at (283, 0), 200 high.
        bar->setGeometry(horizontal ? QRect(0, client.height() - kBarThickness, client.width(), kBarThickness)
                                    : QRect(client.width() - kBarThickness, 0, kBarThickness, client.height()));
    }
}

TPlatformWindow* FindPlatformWindow(HWND Handle)
{
    TWindowTable& table = Table();
    const std::lock_guard guard(table.Lock);
    const auto found = table.Windows.find(Handle);
    return found != table.Windows.end() ? found->second : nullptr;
}

bool GetWindowRect(HWND Window, TRect& Rect)
{
    const TPlatformWindow* w = FindPlatformWindow(Window);
    if (w == nullptr)
        return false;
    Rect = w->GetBounds();
    return true;
}

// With bounds (10, 20, 110, 70), a move to (200, 300) under SWP_NOSIZE keeps 100 by 50 and gives
// (200, 300, 300, 350).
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
    // Edges beyond 32 bits stop at the limit instead of wrapping: X 2147483000 with width 1000
    // puts the right edge at 2147483647.
    const auto fit = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    w->SetBounds(Rect(fit(left), fit(top), fit(left + width), fit(top + height)));
    return true;
}
