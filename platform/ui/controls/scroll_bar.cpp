// Scroll-bar state by the system's rules, shown on a QScrollBar, and the scroll-bar calls by window handle.
#include "platform/ui/controls/scroll_bar.h"

#include "platform/ui/windows/window.h"

#include <QScrollBar>

#include <algorithm>

// Holds the range, page and position of scroll bars as plain state that a widget can follow. A
// call by handle finds the window, then its bar, and goes through one of the state's setters.
// Setters that touch range, page or position run KeepInRange before Changed, so the callback sees
// values that fit together; ApplyTo then copies them to a QScrollBar. The flat calls hand their
// arguments straight to the plain ones.
void TScrollBarState::KeepInRange()
{
    // Counted in 64 bits, since a range across all of int32_t has more values than 32 bits can
    // hold.
    const int64_t span = static_cast<int64_t>(FMax) - FMin + 1;
    // The page is cut before the position, because LastPos depends on it: for 0 to 99 a page of
    // 150 becomes 100, leaving 0 as the only position.
    FPage = static_cast<uint32_t>(std::clamp<int64_t>(FPage, 0, std::max<int64_t>(span, 0)));
    FPos = std::clamp(FPos, FMin, LastPos());
}

int32_t TScrollBarState::LastPos() const
{
    // A page of 0 or 1 takes nothing off: 0 to 100 ends at 100 with page 0, but at 91 with page
    // 10.
    const int64_t last = static_cast<int64_t>(FMax) - std::max<int64_t>(static_cast<int64_t>(FPage) - 1, 0);
    // Holding this at FMin keeps the bounds of the clamp in KeepInRange ordered even when the
    // maximum lies below the minimum.
    return static_cast<int32_t>(std::max<int64_t>(last, FMin));
}

void TScrollBarState::Changed()
{
    if (FOnChange)
        FOnChange();
}

int32_t TScrollBarState::SetInfo(const SCROLLINFO& Info)
{
    if (Info.fMask & SIF_RANGE) {
        FMin = Info.nMin;
        FMax = Info.nMax;
    }
    if (Info.fMask & SIF_PAGE)
        FPage = Info.nPage;
    if (Info.fMask & SIF_POS)
        FPos = Info.nPos;
    // Runs once the named parts are all in, so a new position is measured against the new range
    // and page, not the old ones.
    KeepInRange();
    Changed();
    return FPos;
}

void TScrollBarState::GetInfo(SCROLLINFO& Info) const
{
    if (Info.fMask & SIF_RANGE) {
        Info.nMin = FMin;
        Info.nMax = FMax;
    }
    if (Info.fMask & SIF_PAGE)
        Info.nPage = FPage;
    if (Info.fMask & SIF_POS)
        Info.nPos = FPos;
    if (Info.fMask & SIF_TRACKPOS)
        Info.nTrackPos = FPos;
}

int32_t TScrollBarState::SetPos(int32_t Pos)
{
    const int32_t before = FPos;
    FPos = Pos;
    KeepInRange();
    Changed();
    return before;
}

void TScrollBarState::SetRange(int32_t Min, int32_t Max)
{
    FMin = Min;
    FMax = Max;
    KeepInRange();
    Changed();
}

void TScrollBarState::SetVisible(bool Visible)
{
    FVisible = Visible;
    Changed();
}

void TScrollBarState::SetDisabledArrows(uint32_t Arrows)
{
    // Other bits are dropped, so that ApplyTo can compare the whole value with ESB_DISABLE_BOTH.
    FDisabledArrows = Arrows & ESB_DISABLE_BOTH;
    Changed();
}

void TScrollBarState::ApplyTo(QScrollBar& Bar) const
{
    // Keeps the bar from signalling these changes as if the user had scrolled.
    const QSignalBlocker quiet(&Bar);
    Bar.setRange(FMin, LastPos());
    Bar.setPageStep(static_cast<int>(std::min<uint32_t>(std::max<uint32_t>(FPage, 1), INT32_MAX)));
    // Comes after setRange, because Qt bounds the value by the range in force.
    Bar.setValue(FPos);
    Bar.setVisible(FVisible);
    // One disabled arrow leaves the whole bar enabled; it takes both to disable it.
    Bar.setEnabled(FDisabledArrows != ESB_DISABLE_BOTH);
}

namespace {

TScrollBarState* BarOf(HWND window, int32_t bar)
{
    TPlatformWindow* w = FindPlatformWindow(window);
    return w != nullptr ? w->ScrollBar(bar) : nullptr;
}

// The bars a flag of EnableScrollBar or ShowScrollBar names.
template <typename Action>
bool ForBars(HWND window, int32_t flags, Action action)
{
    TPlatformWindow* w = FindPlatformWindow(window);
    if (w == nullptr)
        return false;
    if (flags == SB_BOTH) {
        action(*w->ScrollBar(SB_HORZ));
        action(*w->ScrollBar(SB_VERT));
        return true;
    }
    TScrollBarState* bar = w->ScrollBar(flags);
    if (bar == nullptr)
        return false;
    action(*bar);
    return true;
}

} // namespace

int32_t SetScrollInfo(HWND Window, int32_t Bar, const SCROLLINFO& Info, int32_t /*Redraw*/)
{
    TScrollBarState* bar = BarOf(Window, Bar);
    // 0 can also be a real position, so the result alone does not reveal a failure.
    return bar != nullptr ? bar->SetInfo(Info) : 0;
}

bool GetScrollInfo(HWND Window, int32_t Bar, SCROLLINFO& Info)
{
    TScrollBarState* bar = BarOf(Window, Bar);
    if (bar == nullptr)
        return false;
    bar->GetInfo(Info);
    return true;
}

int32_t SetScrollPos(HWND Window, int32_t Bar, int32_t Pos, int32_t /*Redraw*/)
{
    TScrollBarState* bar = BarOf(Window, Bar);
    return bar != nullptr ? bar->SetPos(Pos) : 0;
}

bool SetScrollRange(HWND Window, int32_t Bar, int32_t MinPos, int32_t MaxPos, int32_t /*Redraw*/)
{
    TScrollBarState* bar = BarOf(Window, Bar);
    if (bar == nullptr)
        return false;
    bar->SetRange(MinPos, MaxPos);
    return true;
}

bool EnableScrollBar(HWND Window, uint32_t Flags, uint32_t Arrows)
{
    return ForBars(Window, static_cast<int32_t>(Flags), [Arrows](TScrollBarState& b) { b.SetDisabledArrows(Arrows); });
}

bool ShowScrollBar(HWND Window, int32_t Bar, int32_t Show)
{
    return ForBars(Window, Bar, [Show](TScrollBarState& b) { b.SetVisible(Show != 0); });
}

int32_t FlatSB_SetScrollInfo(HWND Window, int32_t Bar, const SCROLLINFO& Info, int32_t Redraw)
{
    return SetScrollInfo(Window, Bar, Info, Redraw);
}

int32_t FlatSB_SetScrollPos(HWND Window, int32_t Bar, int32_t Pos, int32_t Redraw)
{
    return SetScrollPos(Window, Bar, Pos, Redraw);
}

bool FlatSB_SetScrollRange(HWND Window, int32_t Bar, int32_t MinPos, int32_t MaxPos, int32_t Redraw)
{
    return SetScrollRange(Window, Bar, MinPos, MaxPos, Redraw);
}

bool FlatSB_EnableScrollBar(HWND Window, uint32_t Flags, uint32_t Arrows)
{
    return EnableScrollBar(Window, Flags, Arrows);
}

bool FlatSB_ShowScrollBar(HWND Window, int32_t Bar, int32_t Show)
{
    return ShowScrollBar(Window, Bar, Show);
}
