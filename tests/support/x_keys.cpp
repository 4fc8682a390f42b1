// Key presses and the pointer through the X server's test extension, on a connection of their own to the run's
// display.
#include "support/x_keys.h"

#include "support/virtual_display.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace qm::test {
namespace {

struct TDisconnect
{
    void operator()(xcb_connection_t* Connection) const { xcb_disconnect(Connection); }
};

template <class T>
using TReply = std::unique_ptr<T, decltype(&std::free)>;

// The key code the server's keyboard map gives KeySym; 0 for none.
xcb_keycode_t KeyCodeOf(xcb_connection_t* Connection, uint32_t KeySym)
{
    const xcb_setup_t* setup = xcb_get_setup(Connection);
    const xcb_keycode_t first = setup->min_keycode;
    const auto count = static_cast<uint8_t>(setup->max_keycode - first + 1);
    const TReply<xcb_get_keyboard_mapping_reply_t> map(
        xcb_get_keyboard_mapping_reply(Connection, xcb_get_keyboard_mapping(Connection, first, count), nullptr),
        &std::free);
    if (!map)
        return 0;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(map.get());
    const int perCode = map->keysyms_per_keycode;
    for (int code = 0; code < count; ++code)
        for (int i = 0; i < perCode; ++i)
            if (keysyms[code * perCode + i] == KeySym)
                return static_cast<xcb_keycode_t>(first + code);
    return 0;
}

using TConnection = std::unique_ptr<xcb_connection_t, TDisconnect>;

// A connection to the run's display; empty when there is none.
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

} // namespace

bool PressXKey(uint32_t KeySym, std::initializer_list<uint32_t> Held)
{
    const TConnection connection = Connect();
    if (!connection)
        return false;
    const xcb_keycode_t code = KeyCodeOf(connection.get(), KeySym);
    if (code == 0)
        return false;
    std::vector<xcb_keycode_t> held;
    for (const uint32_t sym : Held) {
        held.push_back(KeyCodeOf(connection.get(), sym));
        if (held.back() == 0)
            return false;
    }
    const auto send = [&](uint8_t Type, xcb_keycode_t Code) {
        xcb_test_fake_input(connection.get(), Type, Code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    };
    for (const xcb_keycode_t h : held)
        send(XCB_KEY_PRESS, h);
    send(XCB_KEY_PRESS, code);
    send(XCB_KEY_RELEASE, code);
    for (auto h = held.rbegin(); h != held.rend(); ++h)
        send(XCB_KEY_RELEASE, *h);
    // A round trip: the server has the key before the connection goes.
    const TReply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(connection.get(), xcb_get_input_focus(connection.get()), nullptr), &std::free);
    return focus != nullptr;
}

bool TypeXText(std::string_view Text)
{
    return std::all_of(Text.begin(), Text.end(), [](char c) { return PressXKey(static_cast<unsigned char>(c)); });
}

} // namespace qm::test
