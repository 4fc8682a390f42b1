// Pointer input and window resizes through the X server, on a connection of their own to the run's display.
#include "support/x_input.h"

#include "support/virtual_display.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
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

} // namespace qm::test
