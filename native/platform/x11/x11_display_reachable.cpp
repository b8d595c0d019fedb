// One connection to $DISPLAY, opened and closed, to learn whether the display answers.
#include "native/platform/display_reachable.h"

#include <cstdlib>

#include <xcb/xcb.h>

namespace tabulo {

bool x11DisplayReachable()
{
    if (!std::getenv("DISPLAY"))
        return false;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool ok = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return ok;
}

} // namespace tabulo
