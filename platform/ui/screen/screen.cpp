// The cursor table by handle, the screen's cursor list, and the screen's depth and resolution.
#include "platform/ui/screen/screen.h"

#include "platform/gfx/system_metrics.h"
#include "platform/ui/screen/x_connection.h"

#include <QBitmap>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>

namespace {

// The standard cursors' Qt shapes, by -id (index 0 is crDefault, shown as the arrow).
constexpr std::array<Qt::CursorShape, 23> kStandardShapes{
    Qt::ArrowCursor,        // crDefault
    Qt::BlankCursor,        // crNone
    Qt::ArrowCursor,        // crArrow
    Qt::CrossCursor,        // crCross
    Qt::IBeamCursor,        // crIBeam
    Qt::SizeAllCursor,      // -5, the old crSize
    Qt::SizeBDiagCursor,    // crSizeNESW
    Qt::SizeVerCursor,      // crSizeNS
    Qt::SizeFDiagCursor,    // crSizeNWSE
    Qt::SizeHorCursor,      // crSizeWE
    Qt::UpArrowCursor,      // crUpArrow
    Qt::WaitCursor,         // crHourGlass
    Qt::DragMoveCursor,     // crDrag
    Qt::ForbiddenCursor,    // crNoDrop
    Qt::SplitHCursor,       // crHSplit
    Qt::SplitVCursor,       // crVSplit
    Qt::DragCopyCursor,     // crMultiDrag
    Qt::WaitCursor,         // crSQLWait
    Qt::ForbiddenCursor,    // crNo
    Qt::BusyCursor,         // crAppStart
    Qt::WhatsThisCursor,    // crHelp
    Qt::PointingHandCursor, // crHandPoint
    Qt::SizeAllCursor,      // crSizeAll
};

// Standard cursors take the handles 1 .. 23; program cursors follow.
constexpr HCURSOR kFirstProgramCursor = 100;

struct TCursorTable
{
    std::mutex Lock;
    HCURSOR Next = kFirstProgramCursor;
    std::map<HCURSOR, qm::TCursorPicture> Pictures;
    HCURSOR Current = 0;
};

TCursorTable& Cursors()
{
    // Kept to the end of the process, so that nothing of it runs after main.
    static TCursorTable* const table = new TCursorTable;
    return *table;
}

constinit std::atomic<int32_t> gBitsPerPixel{0};

int32_t RowBytes(int32_t width)
{
    return (width + 15) / 16 * 2;
}

QCursor QtCursor(const qm::TCursorPicture& p)
{
    // Qt's cursor bitmap is black where set, its mask opaque where set; an inverting pixel is set in the bitmap
    // and clear in the mask.
    QImage bits(p.Width, p.Height, QImage::Format_Mono);
    QImage mask(p.Width, p.Height, QImage::Format_Mono);
    bits.fill(0);
    mask.fill(0);
    const int32_t stride = RowBytes(p.Width);
    for (int32_t y = 0; y < p.Height; ++y)
        for (int32_t x = 0; x < p.Width; ++x) {
            const size_t at = static_cast<size_t>(y * stride + x / 8);
            const int bit = 7 - x % 8;
            const bool andBit = (p.AndPlane[at] >> bit) & 1;
            const bool xorBit = (p.XorPlane[at] >> bit) & 1;
            bits.setPixel(x, y, andBit ? xorBit : !xorBit);
            mask.setPixel(x, y, !andBit);
        }
    return QCursor(QBitmap::fromImage(bits), QBitmap::fromImage(mask), p.HotX, p.HotY);
}

// The Qt cursor of a handle: a program cursor's picture, a standard cursor's shape, else the arrow.
QCursor QtCursorOf(HCURSOR cursor)
{
    if (const qm::TCursorPicture* picture = qm::CursorPicture(cursor))
        return QtCursor(*picture);
    const HCURSOR standard = cursor >= 1 && cursor <= kStandardShapes.size() ? cursor : 1;
    return QCursor(kStandardShapes[standard - 1]);
}

} // namespace

HCURSOR CreateCursor(int32_t HotX, int32_t HotY, int32_t Width, int32_t Height, const uint8_t* AndPlane,
                     const uint8_t* XorPlane)
{
    if (Width <= 0 || Height <= 0 || Width > 256 || Height > 256 || AndPlane == nullptr || XorPlane == nullptr)
        return 0;
    qm::TCursorPicture picture;
    picture.HotX = std::clamp(HotX, 0, Width - 1);
    picture.HotY = std::clamp(HotY, 0, Height - 1);
    picture.Width = Width;
    picture.Height = Height;
    const size_t bytes = static_cast<size_t>(RowBytes(Width) * Height);
    picture.AndPlane.assign(AndPlane, AndPlane + bytes);
    picture.XorPlane.assign(XorPlane, XorPlane + bytes);
    TCursorTable& t = Cursors();
    const std::lock_guard guard(t.Lock);
    const HCURSOR handle = t.Next++;
    t.Pictures.emplace(handle, std::move(picture));
    return handle;
}

bool DestroyCursor(HCURSOR Cursor)
{
    TCursorTable& t = Cursors();
    const std::lock_guard guard(t.Lock);
    if (t.Current == Cursor)
        t.Current = 0;
    return t.Pictures.erase(Cursor) > 0;
}

HCURSOR SetCursor(HCURSOR Cursor)
{
    TCursorTable& t = Cursors();
    const std::lock_guard guard(t.Lock);
    const HCURSOR before = t.Current;
    t.Current = Cursor;
    return before;
}

HCURSOR GetCursor()
{
    TCursorTable& t = Cursors();
    const std::lock_guard guard(t.Lock);
    return t.Current;
}

HCURSOR TScreen::GetCursors(TCursor Index) const
{
    for (const TEntry& e : FCursors)
        if (e.Id == Index)
            return e.Handle;
    const HCURSOR standard = qm::StandardCursor(Index);
    return standard != 0 ? standard : qm::StandardCursor(crArrow);
}

void TScreen::SetCursors(TCursor Index, HCURSOR Handle)
{
    if (qm::StandardCursor(Index) != 0)
        return;
    const auto it = std::find_if(FCursors.begin(), FCursors.end(), [&](const TEntry& e) { return e.Id == Index; });
    if (it != FCursors.end()) {
        if (it->Handle != Handle)
            DestroyCursor(it->Handle);
        FCursors.erase(it);
    }
    if (Handle != 0)
        FCursors.push_back({Index, Handle});
}

void TScreen::SetCursor(TCursor Value)
{
    if (Value == FCursor)
        return;
    FCursor = Value;
    if (QGuiApplication::instance() == nullptr)
        return;
    if (Value == crDefault) {
        while (QGuiApplication::overrideCursor() != nullptr)
            QGuiApplication::restoreOverrideCursor();
    } else {
        const QCursor cursor = QtCursorOf(GetCursors(Value));
        if (QGuiApplication::overrideCursor() != nullptr)
            QGuiApplication::changeOverrideCursor(cursor);
        else
            QGuiApplication::setOverrideCursor(cursor);
    }
    // The hourglass is set before work that keeps the event loop waiting: it must reach the screen now.
    qm::FlushWindowSystem();
}

int32_t TScreen::GetPixelsPerInch() const
{
    return qm::ScreenPixelsPerInch();
}

int32_t TScreen::GetWidth() const
{
    return GetSystemMetrics(SM_CXSCREEN);
}

int32_t TScreen::GetHeight() const
{
    return GetSystemMetrics(SM_CYSCREEN);
}

TScreen* Screen()
{
    static TScreen* const screen = new TScreen;
    return screen;
}

namespace qm {

const TCursorPicture* CursorPicture(HCURSOR Cursor)
{
    TCursorTable& t = Cursors();
    const std::lock_guard guard(t.Lock);
    const auto found = t.Pictures.find(Cursor);
    // Pictures never move in the map, and a caller on the user-interface thread holds a cursor it still uses.
    return found != t.Pictures.end() ? &found->second : nullptr;
}

const TCursorPicture& ArrowCursorPicture()
{
    // B black, W white, anything else leaves the screen as it is; the tip is the hot spot.
    // clang-format off
    static constexpr std::array<const char*, 21> kRows{
        "B",
        "BB",
        "BWB",
        "BWWB",
        "BWWWB",
        "BWWWWB",
        "BWWWWWB",
        "BWWWWWWB",
        "BWWWWWWWB",
        "BWWWWWWWWB",
        "BWWWWWWWWWB",
        "BWWWWWWBBBBB",
        "BWWWBWWB",
        "BWWBBWWB",
        "BWB  BWWB",
        "BB   BWWB",
        "B     BWWB",
        "      BWWB",
        "       BWWB",
        "       BWWB",
        "        BB",
    };
    // clang-format on
    static const TCursorPicture arrow = [] {
        TCursorPicture p;
        p.Width = 32;
        p.Height = 32;
        const size_t stride = static_cast<size_t>(RowBytes(p.Width));
        p.AndPlane.assign(stride * static_cast<size_t>(p.Height), 0xFF);
        p.XorPlane.assign(stride * static_cast<size_t>(p.Height), 0x00);
        for (size_t y = 0; y < kRows.size(); ++y)
            for (size_t x = 0; kRows[y][x] != 0; ++x) {
                const char c = kRows[y][x];
                if (c != 'B' && c != 'W')
                    continue;
                const size_t at = y * stride + x / 8;
                const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
                p.AndPlane[at] = static_cast<uint8_t>(p.AndPlane[at] & ~bit);
                if (c == 'W')
                    p.XorPlane[at] = static_cast<uint8_t>(p.XorPlane[at] | bit);
            }
        return p;
    }();
    return arrow;
}

HCURSOR StandardCursor(TCursor Id)
{
    if (Id > 0 || Id < -static_cast<TCursor>(kStandardShapes.size() - 1))
        return 0;
    return static_cast<HCURSOR>(1 - Id);
}

void ApplyCursorToWidget(QWidget* Widget, HCURSOR Cursor)
{
    if (Widget != nullptr)
        Widget->setCursor(QtCursorOf(Cursor));
}

void ShowDragCursor(HCURSOR Cursor)
{
    static bool shown = false;
    if (QGuiApplication::instance() == nullptr)
        return;
    if (Cursor == 0) {
        if (shown)
            QGuiApplication::restoreOverrideCursor();
        shown = false;
    } else if (shown) {
        QGuiApplication::changeOverrideCursor(QtCursorOf(Cursor));
    } else {
        QGuiApplication::setOverrideCursor(QtCursorOf(Cursor));
        shown = true;
    }
}

int32_t ScreenBitsPerPixel()
{
    if (const int32_t set = gBitsPerPixel; set > 0)
        return set;
    const QScreen* screen = QGuiApplication::instance() != nullptr ? QGuiApplication::primaryScreen() : nullptr;
    return screen != nullptr ? screen->depth() : 32;
}

void SetScreenBitsPerPixel(std::optional<int32_t> Bits)
{
    gBitsPerPixel = Bits.value_or(0);
}

namespace {

// Read and set on the user-interface thread only.
constinit std::optional<TPoint> gFixedCursorPos;
constinit std::optional<bool> gFixedLeftButton;

} // namespace

TPoint GetCursorPos()
{
    if (gFixedCursorPos)
        return *gFixedCursorPos;
    if (QGuiApplication::instance() == nullptr)
        return {0, 0};
    const QPoint p = QCursor::pos();
    return {p.x(), p.y()};
}

void SetFixedCursorPos(std::optional<TPoint> Position)
{
    gFixedCursorPos = Position;
}

bool LeftMouseButtonDown()
{
    if (gFixedLeftButton)
        return *gFixedLeftButton;
    if (QGuiApplication::instance() == nullptr)
        return false;
    return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0;
}

void SetFixedLeftMouseButton(std::optional<bool> Down)
{
    gFixedLeftButton = Down;
}

} // namespace qm
