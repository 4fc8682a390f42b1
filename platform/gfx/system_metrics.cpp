// Screen, session and mouse-button questions answered from the Qt display, or from what a test set.
#include "platform/gfx/system_metrics.h"

#include <QGuiApplication>
#include <QScreen>

#include <atomic>
#include <cmath>
#include <mutex>

namespace {

// Guards the three optionals below, whose value and engaged flag have to be read as a pair. The
// atomics after them are single values, so they are read without it.
constinit std::mutex gSettingsLock;
constinit std::optional<TSize> gScreenSize;
constinit std::optional<TRect> gWorkArea;
constinit std::optional<uint32_t> gButtonsDown;
constinit std::atomic<bool> gRemoteSession{false};
constinit std::atomic<bool> gButtonsSwapped{false};
// 0 stands for not set, which is how SetScreenPixelsPerInch stores an empty value.
constinit std::atomic<int32_t> gPixelsPerInch{0};

// A set size wins over the display. The inner block ends the lock before Qt is asked, so the mutex
// is not held during calls into Qt.
TSize ScreenSize()
{
    {
        const std::lock_guard guard(gSettingsLock);
        if (gScreenSize)
            return *gScreenSize;
    }
    const QScreen* screen = QGuiApplication::instance() != nullptr ? QGuiApplication::primaryScreen() : nullptr;
    if (screen == nullptr)
        return {};
    return {screen->geometry().width(), screen->geometry().height()};
}

// Qt reports the buttons by their role; the system's key state names the physical buttons, which differ from
// the roles when the buttons are swapped.
uint32_t PhysicalButtonsDown()
{
    {
        const std::lock_guard guard(gSettingsLock);
        // A set mask counts as physical buttons already, so the swap below is not applied to it.
        if (gButtonsDown)
            return *gButtonsDown;
    }
    if (QGuiApplication::instance() == nullptr)
        return 0;
    const Qt::MouseButtons roles = QGuiApplication::mouseButtons();
    // Read once, so that both roles are mapped the same way even if the setting changes meanwhile.
    // Swapped, a held Qt::LeftButton gives kRightButton, that is 2 and not 1.
    const bool swapped = gButtonsSwapped;
    uint32_t down = 0;
    if (roles & Qt::LeftButton)
        down |= swapped ? qm::kRightButton : qm::kLeftButton;
    if (roles & Qt::RightButton)
        down |= swapped ? qm::kLeftButton : qm::kRightButton;
    if (roles & Qt::MiddleButton)
        down |= qm::kMiddleButton;
    return down;
}

} // namespace

int32_t GetSystemMetrics(int32_t Index)
{
    switch (Index) {
    case SM_CXSCREEN:
        return ScreenSize().cx;
    case SM_CYSCREEN:
        return ScreenSize().cy;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
        return 17;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_SWAPBUTTON:
        return gButtonsSwapped ? 1 : 0;
    case SM_REMOTESESSION:
        return gRemoteSession ? 1 : 0;
    default:
        return 0;
    }
}

int16_t GetAsyncKeyState(int32_t Key)
{
    uint32_t button = 0;
    switch (Key) {
    case VK_LBUTTON:
        button = qm::kLeftButton;
        break;
    case VK_RBUTTON:
        button = qm::kRightButton;
        break;
    case VK_MBUTTON:
        button = qm::kMiddleButton;
        break;
    default:
        return 0;
    }
    // 0x8000 as a 16-bit signed number is -32768, so testing the sign and testing the high bit
    // both work.
    return (PhysicalButtonsDown() & button) != 0 ? static_cast<int16_t>(0x8000) : int16_t{0};
}

namespace qm {

TRect WorkArea()
{
    {
        const std::lock_guard guard(gSettingsLock);
        if (gWorkArea)
            return *gWorkArea;
        // A set screen size without a work area means nothing is kept back: 800 by 600 gives {0,
        // 0, 800, 600}.
        if (gScreenSize)
            return {0, 0, gScreenSize->cx, gScreenSize->cy};
    }
    const QScreen* screen = QGuiApplication::instance() != nullptr ? QGuiApplication::primaryScreen() : nullptr;
    if (screen == nullptr)
        return {};
    const QRect area = screen->availableGeometry();
    // The right and bottom edges lie one past the last pixel. QRect::right() would give 1919 for a
    // width of 1920 from 0, where this gives 1920.
    return {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
}

void SetWorkArea(std::optional<TRect> Area)
{
    const std::lock_guard guard(gSettingsLock);
    gWorkArea = Area;
}

void SetScreenSize(std::optional<TSize> Size)
{
    const std::lock_guard guard(gSettingsLock);
    gScreenSize = Size;
}

void SetRemoteSession(bool Remote)
{
    gRemoteSession = Remote;
}

void SetMouseButtonsSwapped(bool Swapped)
{
    gButtonsSwapped = Swapped;
}

void SetMouseButtonsDown(std::optional<uint32_t> Buttons)
{
    const std::lock_guard guard(gSettingsLock);
    gButtonsDown = Buttons;
}

int32_t ScreenPixelsPerInch()
{
    // Loaded once, so the value tested is the value returned; 0 or less goes on to the display.
    if (const int32_t set = gPixelsPerInch; set > 0)
        return set;
    const QScreen* screen = QGuiApplication::instance() != nullptr ? QGuiApplication::primaryScreen() : nullptr;
    return screen != nullptr ? static_cast<int32_t>(std::lround(screen->logicalDotsPerInchX())) : 96;
}

void SetScreenPixelsPerInch(std::optional<int32_t> PixelsPerInch)
{
    gPixelsPerInch = PixelsPerInch.value_or(0);
}

} // namespace qm
