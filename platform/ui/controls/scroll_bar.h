// Scroll bars under the system's calls: the state of one bar, the record that sets it, and the calls by handle.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <functional>

class QScrollBar;

inline constexpr int32_t SB_HORZ = 0;
inline constexpr int32_t SB_VERT = 1;
inline constexpr int32_t SB_CTL = 2;
inline constexpr int32_t SB_BOTH = 3;

// The scroll codes of WM_HSCROLL and WM_VSCROLL (low word of wParam; the high word holds the thumb position).
inline constexpr int32_t SB_LINEUP = 0;
inline constexpr int32_t SB_LINEDOWN = 1;
inline constexpr int32_t SB_PAGEUP = 2;
inline constexpr int32_t SB_PAGEDOWN = 3;
inline constexpr int32_t SB_THUMBPOSITION = 4;
inline constexpr int32_t SB_THUMBTRACK = 5;
inline constexpr int32_t SB_TOP = 6;
inline constexpr int32_t SB_BOTTOM = 7;
inline constexpr int32_t SB_ENDSCROLL = 8;

inline constexpr uint32_t SIF_RANGE = 0x01;
inline constexpr uint32_t SIF_PAGE = 0x02;
inline constexpr uint32_t SIF_POS = 0x04;
inline constexpr uint32_t SIF_DISABLENOSCROLL = 0x08;
inline constexpr uint32_t SIF_TRACKPOS = 0x10;
inline constexpr uint32_t SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

inline constexpr uint32_t ESB_ENABLE_BOTH = 0;
inline constexpr uint32_t ESB_DISABLE_LTUP = 1;
inline constexpr uint32_t ESB_DISABLE_RTDN = 2;
inline constexpr uint32_t ESB_DISABLE_BOTH = 3;

// The record of SetScrollInfo and GetScrollInfo, field for field (28 bytes on the system it stands in for).
struct SCROLLINFO
{
    uint32_t cbSize = 28;
    uint32_t fMask = 0;
    int32_t nMin = 0;
    int32_t nMax = 0;
    uint32_t nPage = 0;
    int32_t nPos = 0;
    int32_t nTrackPos = 0;
};

// One scroll bar: range, page, position, shown or hidden, and which arrows are disabled. The position always lies
// within Min .. Max - (Page - 1), and the page within 0 .. Max - Min + 1.
class TScrollBarState
{
public:
    int32_t GetMin() const { return FMin; }
    int32_t GetMax() const { return FMax; }
    uint32_t GetPage() const { return FPage; }
    int32_t GetPos() const { return FPos; }
    bool GetVisible() const { return FVisible; }
    uint32_t GetDisabledArrows() const { return FDisabledArrows; }

    // The parts Info.fMask names, then the position kept in range; the result is the position.
    int32_t SetInfo(const SCROLLINFO& Info);
    // The parts Info.fMask names (the track position is the position: nothing is being dragged).
    void GetInfo(SCROLLINFO& Info) const;
    // The position kept in range; the result is the position before.
    int32_t SetPos(int32_t Pos);
    void SetRange(int32_t Min, int32_t Max);
    void SetVisible(bool Visible);
    void SetDisabledArrows(uint32_t Arrows);

    // Called after each change, so that a widget showing the bar follows it.
    void SetOnChange(std::function<void()> OnChange) { FOnChange = std::move(OnChange); }

    // Shows the state on a QScrollBar: Qt's range is the positions the thumb can take.
    void ApplyTo(QScrollBar& Bar) const;

private:
    void KeepInRange();
    // The highest position the range allows with the page: at least Min.
    int32_t LastPos() const;
    void Changed();

    int32_t FMin = 0;
    int32_t FMax = 100;
    uint32_t FPage = 0;
    int32_t FPos = 0;
    bool FVisible = true;
    uint32_t FDisabledArrows = ESB_ENABLE_BOTH;
    std::function<void()> FOnChange;
};

// The calls by window handle and bar; they fail (false, or 0) for a handle that is not a window and a bar it
// does not have. Redraw is accepted for the system's sake: a shown bar follows every change at once.
int32_t SetScrollInfo(HWND Window, int32_t Bar, const SCROLLINFO& Info, int32_t Redraw);
bool GetScrollInfo(HWND Window, int32_t Bar, SCROLLINFO& Info);
// The previous position.
int32_t SetScrollPos(HWND Window, int32_t Bar, int32_t Pos, int32_t Redraw);
bool SetScrollRange(HWND Window, int32_t Bar, int32_t MinPos, int32_t MaxPos, int32_t Redraw);
// Flags: SB_HORZ, SB_VERT, SB_CTL or SB_BOTH; Arrows: the ESB_ values.
bool EnableScrollBar(HWND Window, uint32_t Flags, uint32_t Arrows);
bool ShowScrollBar(HWND Window, int32_t Bar, int32_t Show);

// The system's flat scroll bars have no counterpart here: the flat calls set the same bars as the plain ones.
int32_t FlatSB_SetScrollInfo(HWND Window, int32_t Bar, const SCROLLINFO& Info, int32_t Redraw);
int32_t FlatSB_SetScrollPos(HWND Window, int32_t Bar, int32_t Pos, int32_t Redraw);
bool FlatSB_SetScrollRange(HWND Window, int32_t Bar, int32_t MinPos, int32_t MaxPos, int32_t Redraw);
bool FlatSB_EnableScrollBar(HWND Window, uint32_t Flags, uint32_t Arrows);
bool FlatSB_ShowScrollBar(HWND Window, int32_t Bar, int32_t Show);
