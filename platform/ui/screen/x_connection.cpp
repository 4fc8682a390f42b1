// Qt's connection to the X server, through its native interface.
#include "platform/ui/screen/x_connection.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

namespace qm {

xcb_connection_t* XConnection()
{
    if (QGuiApplication::instance() == nullptr)
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

void FlushWindowSystem()
{
    if (xcb_connection_t* connection = XConnection())
        xcb_flush(connection);
}

} // namespace qm
