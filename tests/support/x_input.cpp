// Pointer input and window resizes through the X server, on a connection of their own to the run's display; the
// mark that follows input through Qt's own connection, and the server's clock.
#include "support/x_input.h"

#include "support/screen_grab.h"
#include "support/virtual_display.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace qm::test {
namespace {

struct TDisconnect
{
    void operator()(xcb_connection_t* Connection) const { xcb_disconnect(Connection); }
};

using TConnection = std::unique_ptr<xcb_connection_t, TDisconnect>;

TConnection Connect()
{
    const TVirtualDisplay* display = RunDisplay();
    if (display == nullptr || !display->Started())
        return nullptr;
    TConnection connection(xcb_connect(display->Name().c_str(), nullptr));
    if (xcb_connection_has_error(connection.get()) != 0)
        return nullptr;
    return connection;
}

void Move(xcb_connection_t* Connection, int32_t X, int32_t Y)
{
    xcb_test_fake_input(Connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, XCB_NONE, static_cast<int16_t>(X),
                        static_cast<int16_t>(Y), 0);
}

// A round trip: the server has every event before the connection goes.
bool Delivered(xcb_connection_t* Connection)
{
    const std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> focus(
        xcb_get_input_focus_reply(Connection, xcb_get_input_focus(Connection), nullptr), &std::free);
    return focus != nullptr;
}

template <class T>
using TReply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t InternAtom(xcb_connection_t* Connection, const char* Name)
{
    const TReply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(Connection,
                              xcb_intern_atom(Connection, 0, static_cast<uint16_t>(std::strlen(Name)), Name), nullptr),
        &std::free);
    return atom ? atom->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Catches one mark as Qt reads it from the server, in the order the server sent it, and keeps it from Qt's own
// handling.
class TMarkFilter final : public QAbstractNativeEventFilter
{
public:
    TMarkFilter(xcb_atom_t Type, uint32_t Serial) : FType(Type), FSerial(Serial) {}

    bool nativeEventFilter(const QByteArray& EventType, void* Message, qintptr*) override
    {
        if (EventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(Message);
        if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* mark = static_cast<const xcb_client_message_event_t*>(Message);
        if (mark->type != FType || mark->data.data32[0] != FSerial)
            return false;
        FSeen = true;
        return true;
    }
    bool Seen() const { return FSeen; }

private:
    xcb_atom_t FType;
    uint32_t FSerial;
    bool FSeen = false;
};

} // namespace

bool MoveXPointer(int32_t X, int32_t Y)
{
    const TConnection connection = Connect();
    if (!connection)
        return false;
    Move(connection.get(), X, Y);
    return Delivered(connection.get());
}

bool PressXButton(uint8_t Button, bool Down)
{
    const TConnection connection = Connect();
    if (!connection)
        return false;
    xcb_test_fake_input(connection.get(), Down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, Button, XCB_CURRENT_TIME,
                        XCB_NONE, 0, 0, 0);
    return Delivered(connection.get());
}

bool ClickXPointer(int32_t X, int32_t Y, uint8_t Button, int32_t Clicks)
{
    const TConnection connection = Connect();
    if (!connection)
        return false;
    Move(connection.get(), X, Y);
    for (int32_t i = 0; i < Clicks; ++i)
        for (const uint8_t type : {uint8_t{XCB_BUTTON_PRESS}, uint8_t{XCB_BUTTON_RELEASE}})
            xcb_test_fake_input(connection.get(), type, Button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    return Delivered(connection.get());
}

bool DragXPointer(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, uint8_t Button)
{
    const TConnection connection = Connect();
    if (!connection)
        return false;
    Move(connection.get(), X1, Y1);
    xcb_test_fake_input(connection.get(), XCB_BUTTON_PRESS, Button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    constexpr int32_t kSteps = 4;
    for (int32_t i = 1; i <= kSteps; ++i)
        Move(connection.get(), X1 + (X2 - X1) * i / kSteps, Y1 + (Y2 - Y1) * i / kSteps);
    xcb_test_fake_input(connection.get(), XCB_BUTTON_RELEASE, Button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    return Delivered(connection.get());
}

bool ResizeXWindow(uint32_t Window, int32_t Width, int32_t Height)
{
    const TConnection connection = Connect();
    if (!connection)
        return false;
    const uint32_t size[] = {static_cast<uint32_t>(Width), static_cast<uint32_t>(Height)};
    xcb_configure_window(connection.get(), Window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    return Delivered(connection.get());
}

bool XEventsTaken()
{
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr)
        return false;
    // The mark goes out on Qt's own connection, after the requests that made the input: the server queues it
    // behind every event those brought. Sent with no event mask to a window of that connection, it goes to Qt alone.
    xcb_connection_t* qt = x11->connection();
    static const xcb_atom_t type = InternAtom(qt, "QM_TEST_MARK");
    static uint32_t serial = 0;
    QWindow target;
    target.create();
    TMarkFilter filter(type, ++serial);
    QCoreApplication::instance()->installNativeEventFilter(&filter);
    xcb_client_message_event_t mark{};
    mark.response_type = XCB_CLIENT_MESSAGE;
    mark.format = 32;
    mark.window = static_cast<xcb_window_t>(target.winId());
    mark.type = type;
    mark.data.data32[0] = serial;
    xcb_send_event(qt, 0, mark.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&mark));
    xcb_flush(qt);
    const bool back = QTest::qWaitFor([&filter] { return filter.Seen(); }, kScreenStateBoundMs);
    QCoreApplication::instance()->removeNativeEventFilter(&filter);
    // The events read with the mark were handled in its pass; what they posted (paints among it) in this one.
    QCoreApplication::processEvents();
    return back;
}

uint32_t XServerTime()
{
    const TConnection connection = Connect();
    if (!connection)
        return 0;
    xcb_connection_t* c = connection.get();
    const xcb_window_t window = xcb_generate_id(c);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, 0, window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_EVENT_MASK, &mask);
    // An empty append is still a change: the server answers it with a property notice stamped with its time.
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(c);
    while (const TReply<xcb_generic_event_t> event{xcb_wait_for_event(c), &std::free}) {
        if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY)
            return reinterpret_cast<const xcb_property_notify_event_t*>(event.get())->time;
        if (event->response_type == 0)
            return 0; // an error instead of the notice
    }
    return 0;
}

} // namespace qm::test
