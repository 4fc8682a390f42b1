// Reading the screen through the window system: under X the root window's pixels and the window manager's active
// window, read over Qt's own connection (xcb is safe to use from any thread, so a capture on a worker reads the
// same way); elsewhere Qt's grab of the screen, on the user-interface thread only.
#include "platform/ui/screen/screen_capture.h"
#include "platform/ui/screen/x_connection.h"

#include "core/colour/mask_channel.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/windows/window.h"
#include "platform/ui/windows/window_enabling.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

namespace qm {

// Finds where windows lie on the screen and copies screen areas into memory, through a source that
// a test can replace. A read turns an area of a window into screen coordinates, has Allocate size
// and zero the buffer, and then fills it from X or, without an X connection, from Qt. Both readers
// write only the part that is on the screen, so the rest stays black. They trust the buffer to
// have been allocated for exactly the area they are given. A cursor picture can be drawn over the
// finished pixels, which are three bytes each: blue, green, red.
bool TScreenPixels::Allocate(int32_t AWidth, int32_t AHeight)
{
    // Far more than the largest desktop shows (eight 8K monitors hold about 800 MiB): an area past it comes from
    // a window system reporting nonsense.
    constexpr uint64_t kMostBytes = uint64_t{2} << 30;
    // Emptied first, so that either failure below leaves a 0 x 0 picture and not an old size over
    // a missing buffer.
    Width = Height = 0;
    Bgr.clear();
    // Multiplied in 64 bits: even two sides of INT32_MAX, times 3, stay below 2^64. A negative
    // side counts as 0, which gives an empty buffer and still succeeds.
    const uint64_t bytes = uint64_t(std::max(AWidth, 0)) * uint64_t(std::max(AHeight, 0)) * 3;
    if (bytes > kMostBytes)
        return false;
    try {
        Bgr.assign(static_cast<size_t>(bytes), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The size is set only once the memory is there, so Width and Height never promise rows that
    // Bgr does not hold.
    Width = std::max(AWidth, 0);
    Height = std::max(AHeight, 0);
    return true;
}

namespace {

// Windows the window system names carry this bit above their 32-bit id; the program's own are bare handles.
constexpr TCaptureWindow kNativeWindow = TCaptureWindow{1} << 32;

// Tells which system a handle belongs to, and so which lookup may be used on it: X requests for a
// native one, FindPlatformWindow for the program's own.
bool IsNative(TCaptureWindow Window)
{
    return (Window & kNativeWindow) != 0;
}

// Drops the marker bit to give the id X knows: 0x100400007 becomes 0x00400007. Meaningful only
// after IsNative has said yes.
xcb_window_t NativeId(TCaptureWindow Window)
{
    return static_cast<xcb_window_t>(Window & 0xFFFFFFFFu);
}

// Frees what xcb hands out with malloc.
struct TFree
{
    void operator()(void* P) const { std::free(P); }
};
// Owns one xcb reply. A request that failed gives a null reply, so each caller tests it before
// reading; the null error argument passed with the requests means the error details are dropped.
template <typename T>
using TXcbReply = std::unique_ptr<T, TFree>;

// The first screen of the connection. It belongs to the connection's setup data and must not be
// freed.
xcb_screen_t* XScreen(xcb_connection_t* C)
{
    return xcb_setup_roots_iterator(xcb_get_setup(C)).data;
}

xcb_atom_t Atom(xcb_connection_t* C, std::string_view Name)
{
    // The 1 asks only for an atom that already exists: a name no client has used gives
    // XCB_ATOM_NONE and is not created on the server. Each call waits for the server's answer.
    const TXcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(C, xcb_intern_atom(C, 1, static_cast<uint16_t>(Name.size()), Name.data()), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// A property's 32-bit values; empty when the window has none of that type.
std::vector<uint32_t> Property32(xcb_connection_t* C, xcb_window_t Window, std::string_view Name, xcb_atom_t Type)
{
    const xcb_atom_t atom = Atom(C, Name);
    if (atom == XCB_ATOM_NONE)
        return {};
    // Reads from the start of the property, without deleting it, at most 64 values of 32 bits; a
    // longer list is cut there.
    const TXcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(C, xcb_get_property(C, 0, Window, atom, Type, 0, 64), nullptr));
    if (!reply || reply->type != Type || reply->format != 32)
        return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 16 bytes make 4 values. They are copied into the vector, since the
    // reply is freed on return.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return {values, values + count};
}

// The window's own area (without the window manager's frame) in root coordinates.
bool NativeClientRect(xcb_connection_t* C, xcb_window_t Window, TRect& Rect)
{
    const TXcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(C, xcb_get_geometry(C, Window), nullptr));
    if (!geometry)
        return false;
    // The geometry's own position is relative to the parent, which may be the window manager's
    // frame, so the window's corner (0, 0) is translated to the root instead. Rect is written only
    // when both requests succeed.
    const TXcbReply<xcb_translate_coordinates_reply_t> at(
        xcb_translate_coordinates_reply(C, xcb_translate_coordinates(C, Window, XScreen(C)->root, 0, 0), nullptr));
    if (!at)
        return false;
    Rect = {at->dst_x, at->dst_y, at->dst_x + geometry->width, at->dst_y + geometry->height};
    return true;
}

// The root window's pixels of Area (clipped to the root) into Pixels, which hold black elsewhere.
bool ReadRoot(xcb_connection_t* C, const TRect& Area, TScreenPixels& Pixels)
{
    const xcb_screen_t* screen = XScreen(C);
    // X refuses an image request that reaches outside the root, so the area is clipped before
    // asking. An area wholly off the screen is a success that leaves the pixels black.
    const int32_t left = std::max(Area.Left, 0), top = std::max(Area.Top, 0);
    const int32_t right = std::min<int32_t>(Area.Right, screen->width_in_pixels);
    const int32_t bottom = std::min<int32_t>(Area.Bottom, screen->height_in_pixels);
    if (right <= left || bottom <= top)
        return true;
    const TXcbReply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        C,
        xcb_get_image(C, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, static_cast<int16_t>(left), static_cast<int16_t>(top),
                      static_cast<uint16_t>(right - left), static_cast<uint16_t>(bottom - top), ~0u),
        nullptr));
    if (!image)
        return false;
    const xcb_setup_t* setup = xcb_get_setup(C);
    // The reply gives only the depth; the bits a pixel takes and the padding of a row come from
    // the server's format for that depth. A depth not listed leaves 0 bits and is refused below.
    int32_t bitsPerPixel = 0, pad = 32;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0; xcb_format_next(&f))
        if (f.data->depth == image->depth) {
            bitsPerPixel = f.data->bits_per_pixel;
            pad = f.data->scanline_pad;
        }
    // The image's visual holds the masks that say which bits of a pixel are red, green and blue;
    // without it the pixels cannot be read.
    const xcb_visualtype_t* visual = nullptr;
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem > 0 && visual == nullptr; xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v))
            if (v.data->visual_id == image->visual)
                visual = v.data;
    if (visual == nullptr || (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32))
        return false;
    const int32_t bytes = bitsPerPixel / 8;
    const int32_t width = right - left;
    // Rows are rounded up to the padding: 5 pixels of 24 bits are 120 bits, with a padding of 32
    // that makes 4 units, or 16 bytes for 15 bytes of pixels.
    const size_t stride = static_cast<size_t>((width * bitsPerPixel + pad - 1) / pad * (pad / 8));
    const uint8_t* data = xcb_get_image_data(image.get());
    const size_t length = static_cast<size_t>(xcb_get_image_data_length(image.get()));
    const bool msbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    const TMaskChannel blue(visual->blue_mask), green(visual->green_mask), red(visual->red_mask);
    for (int32_t y = top; y < bottom; ++y) {
        const size_t rowAt = static_cast<size_t>(y - top) * stride;
        // Checked for each row, so that a reply shorter than its size suggests is not read past
        // its end. Rows already copied stay in Pixels when this fails.
        if (rowAt + static_cast<size_t>(width * bytes) > length)
            return false;
        // The clipped part keeps its place in the picture: for an area starting at -100, screen
        // column 0 goes to byte 300 of the row.
        uint8_t* out = Pixels.Row(y - Area.Top) + static_cast<size_t>(left - Area.Left) * 3;
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = data + rowAt + static_cast<size_t>(x * bytes);
            uint32_t pixel = 0;
            // Builds the pixel from its lowest byte up, whatever the server's byte order: with 4
            // bytes, the lowest is p[0] when the least significant comes first and p[3] otherwise.
            for (int32_t b = 0; b < bytes; ++b)
                pixel |= uint32_t{p[msbFirst ? bytes - 1 - b : b]} << (8 * b);
            out[x * 3] = blue.Scaled(pixel);
            out[x * 3 + 1] = green.Scaled(pixel);
            out[x * 3 + 2] = red.Scaled(pixel);
        }
    }
    return true;
}

// Qt's grab of the screen, where no X connection is there to read from. Qt draws only on its own thread.
bool ReadWithQt(const TRect& Area, TScreenPixels& Pixels)
{
    if (QGuiApplication::instance() == nullptr || QThread::currentThread() != qGuiApp->thread())
        return false;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return false;
    const QRect all = screen->virtualGeometry();
    // Pixels gives the size here, so it must already be allocated for Area. Nothing left after
    // clipping is a success with black pixels.
    const QRect wanted = QRect(Area.Left, Area.Top, Pixels.Width, Pixels.Height).intersected(all);
    if (wanted.isEmpty())
        return true;
    const QImage shot = screen->grabWindow(0, wanted.x(), wanted.y(), wanted.width(), wanted.height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    if (shot.isNull())
        return false;
    // Bounded by the smaller of the two sizes: a larger grab cannot write past Pixels, and a
    // smaller one leaves the remainder black.
    for (int32_t y = 0; y < std::min(shot.height(), wanted.height()); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        uint8_t* out = Pixels.Row(wanted.y() - Area.Top + y) + static_cast<size_t>(wanted.x() - Area.Left) * 3;
        for (int32_t x = 0; x < std::min(shot.width(), wanted.width()); ++x) {
            out[x * 3] = static_cast<uint8_t>(qBlue(in[x]));
            out[x * 3 + 1] = static_cast<uint8_t>(qGreen(in[x]));
            out[x * 3 + 2] = static_cast<uint8_t>(qRed(in[x]));
        }
    }
    return true;
}

// The program's own window: a top-level window's bounds are on the screen already, a child's are in its parent.
bool OwnWindowRect(HWND Window, TRect& Rect)
{
    const TPlatformWindow* w = FindPlatformWindow(Window);
    if (w == nullptr)
        return false;
    Rect = w->GetBounds();
    if (w->GetTopLevel())
        return true;
    // A window whose host is no control, or a control without a parent, has nothing to be
    // translated by and keeps its bounds as they are.
    const auto* control = dynamic_cast<const TControl*>(w->GetHost());
    if (control == nullptr || control->GetParent() == nullptr)
        return true;
    const TPoint at = control->GetParent()->ClientToScreen(Rect.TopLeft());
    // Moves the corner and keeps the size: an 80 x 25 child whose corner lands at (310, 220)
    // becomes (310, 220, 390, 245).
    Rect = {at.X, at.Y, at.X + Rect.Right - Rect.Left, at.Y + Rect.Bottom - Rect.Top};
    return true;
}

// The source used outside tests. It keeps no state and asks for the connection on every call;
// native handles need that connection, while the program's own windows are looked up without it.
class TWindowSystemCapture final : public TScreenCaptureSource
{
public:
    TRect VirtualScreen() override
    {
        if (xcb_connection_t* c = XConnection()) {
            const xcb_screen_t* s = XScreen(c);
            return {0, 0, s->width_in_pixels, s->height_in_pixels};
        }
        const QScreen* screen = QGuiApplication::instance() != nullptr ? QGuiApplication::primaryScreen() : nullptr;
        if (screen == nullptr)
            return {};
        const QRect all = screen->virtualGeometry();
        // Computed from the width and height because QRect's right() and bottom() name the last
        // pixel, one less than the exclusive edge TRect uses here.
        return {all.left(), all.top(), all.left() + all.width(), all.top() + all.height()};
    }

    TCaptureWindow ForegroundWindow() override
    {
        if (xcb_connection_t* c = XConnection()) {
            const std::vector<uint32_t> active = Property32(c, XScreen(c)->root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
            // When the window manager names no active window, or does not support the property,
            // the program's own active window answers instead, as a bare handle.
            if (!active.empty() && active[0] != XCB_WINDOW_NONE)
                return kNativeWindow | active[0];
        }
        return GetActiveWindow();
    }

    bool WindowRect(TCaptureWindow Window, TRect& Rect) override
    {
        if (!IsNative(Window))
            return OwnWindowRect(static_cast<HWND>(Window), Rect);
        xcb_connection_t* c = XConnection();
        if (c == nullptr || !NativeClientRect(c, NativeId(Window), Rect))
            return false;
        // The window manager's frame round it, when it tells: left, right, top, bottom.
        // Any client may set it: a frame wider than the screen is none.
        const std::vector<uint32_t> frame = Property32(c, NativeId(Window), "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
        // Compared while still unsigned, so a huge value is rejected before the cast could make it
        // negative. Extents of 4, 4, 30, 4 turn (100, 130, 500, 430) into (96, 100, 504, 434).
        const xcb_screen_t* root = XScreen(c);
        if (frame.size() == 4 && frame[0] <= root->width_in_pixels && frame[1] <= root->width_in_pixels &&
            frame[2] <= root->height_in_pixels && frame[3] <= root->height_in_pixels)
            Rect = {Rect.Left - static_cast<int32_t>(frame[0]), Rect.Top - static_cast<int32_t>(frame[2]),
                    Rect.Right + static_cast<int32_t>(frame[1]), Rect.Bottom + static_cast<int32_t>(frame[3])};
        return true;
    }

    bool ClientRect(TCaptureWindow Window, TRect& Rect) override
    {
        if (IsNative(Window)) {
            xcb_connection_t* c = XConnection();
            return c != nullptr && NativeClientRect(c, NativeId(Window), Rect);
        }
        const auto handle = static_cast<HWND>(Window);
        TRect outer, client;
        const TPlatformWindow* w = FindPlatformWindow(handle);
        if (w == nullptr || !OwnWindowRect(handle, outer) || !GetClientRect(handle, client))
            return false;
        const TRect frame = w->GetFrame();
        // The client area starts inside the frame and takes its size from GetClientRect: a window
        // at (100, 50) with a frame of 8 on the left and 30 on top, and a 640 x 480 client, gives
        // (108, 80, 748, 560).
        Rect = {outer.Left + frame.Left, outer.Top + frame.Top, outer.Left + frame.Left + client.Right,
                outer.Top + frame.Top + client.Bottom};
        return true;
    }

    bool IsMaximized(TCaptureWindow Window) override
    {
        if (!IsNative(Window)) {
            const TPlatformWindow* w = FindPlatformWindow(static_cast<HWND>(Window));
            return w != nullptr && w->FrameWidget() != nullptr && w->FrameWidget()->isMaximized();
        }
        xcb_connection_t* c = XConnection();
        if (c == nullptr)
            return false;
        const std::vector<uint32_t> state = Property32(c, NativeId(Window), "_NET_WM_STATE", XCB_ATOM_ATOM);
        const auto has = [&](std::string_view Name) {
            const xcb_atom_t atom = Atom(c, Name);
            return atom != XCB_ATOM_NONE && std::find(state.begin(), state.end(), atom) != state.end();
        };
        // Both directions are needed: a window stretched only in height or only in width does not
        // count as maximized.
        return has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ");
    }

    bool ReadPixels(TCaptureWindow Window, const TRect& Area, TScreenPixels& Pixels) override
    {
        TRect outer;
        // Area is relative to the window's outer corner, frame included; for window 0 no window is
        // looked up. An area (0, 0, 200, 100) of a window at (50, 60) is read from (50, 60, 250,
        // 160).
        if (Window != 0 && !WindowRect(Window, outer))
            return false;
        // In 64 bits: the window's corner and the area come from the window system, and may be anything.
        const int64_t left = int64_t{Area.Left} + outer.Left, top = int64_t{Area.Top} + outer.Top;
        const int64_t width = int64_t{Area.Right} - Area.Left, height = int64_t{Area.Bottom} - Area.Top;
        if (width > INT32_MAX || height > INT32_MAX || left < INT32_MIN || top < INT32_MIN ||
            left + width > INT32_MAX || top + height > INT32_MAX)
            return false;
        const TRect onScreen{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(left + width),
                             static_cast<int32_t>(top + height)};
        if (!Pixels.Allocate(onScreen.Right - onScreen.Left, onScreen.Bottom - onScreen.Top))
            return false;
        // With an X connection its answer is final: a failed read is not tried again through Qt.
        if (xcb_connection_t* c = XConnection())
            return ReadRoot(c, onScreen, Pixels);
        return ReadWithQt(onScreen, Pixels);
    }
};

// Atomic because a capture on a worker may read it while another thread sets it; null means the
// window system.
std::atomic<TScreenCaptureSource*> gTestSource{nullptr};

} // namespace

TScreenCaptureSource& ScreenCaptureSource()
{
    if (TScreenCaptureSource* source = gTestSource.load())
        return *source;
    // Made on the first call that finds no test source, and shared by all threads from then on.
    static TWindowSystemCapture windowSystem;
    return windowSystem;
}

// The source is not owned: the caller keeps it alive until it sets another or null, and no capture
// still uses it.
void SetScreenCaptureSource(TScreenCaptureSource* Source)
{
    gTestSource = Source;
}

// X and Y place the picture's top left pixel; the hot spot is not applied here, so a caller
// drawing at the pointer subtracts it first. Parts outside Pixels are skipped.
void DrawCursorPicture(const TCursorPicture& Cursor, int32_t X, int32_t Y, TScreenPixels& Pixels)
{
    // The same 16-bit row padding that CreateCursor expects: 17 pixels take 4 bytes a row, not 3.
    const size_t stride = static_cast<size_t>((Cursor.Width + 15) / 16 * 2);
    for (int32_t cy = 0; cy < Cursor.Height; ++cy) {
        const int32_t y = Y + cy;
        if (y < 0 || y >= Pixels.Height)
            continue;
        for (int32_t cx = 0; cx < Cursor.Width; ++cx) {
            const int32_t x = X + cx;
            if (x < 0 || x >= Pixels.Width)
                continue;
            const size_t at = static_cast<size_t>(cy) * stride + static_cast<size_t>(cx / 8);
            const int bit = 7 - cx % 8;
            const uint8_t andMask = ((Cursor.AndPlane[at] >> bit) & 1) != 0 ? 0xFF : 0x00;
            const uint8_t xorMask = ((Cursor.XorPlane[at] >> bit) & 1) != 0 ? 0xFF : 0x00;
            uint8_t* p = Pixels.Row(y) + static_cast<size_t>(x) * 3;
            // Each plane's bit was widened to a whole byte, so one formula covers all cases. A
            // byte of 200 stays 200 with AND 1, XOR 0, and turns to 55 with both 1; with AND 0 it
            // becomes 0 or 255, as XOR says.
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uint8_t>((p[c] & andMask) ^ xorMask);
        }
    }
}

} // namespace qm
