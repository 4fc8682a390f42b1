// Qt's own connection to the X server, for what the program asks of X beyond Qt.
#pragma once

struct xcb_connection_t;

namespace qm {

// The connection; nullptr under any other window system or before the application exists.
xcb_connection_t* XConnection();
// Sends the requests made so far (a cursor changed, say) to the X server now: otherwise they wait for the event
// loop, which work on the user-interface thread does not turn.
void FlushWindowSystem();

} // namespace qm
