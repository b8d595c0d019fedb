// A Wayland compositor's window list, and the window server that goes with it.
#pragma once

#include <memory>

#include "native/platform/client_windows.h"
#include "native/platform/window_server.h"

namespace tabulo {

// The reader (main thread) and the window server (worker) share the reader's ids: the server
// lists what the reader last read. Where the compositor gives no window images (sway 1.7), every
// capture says so (NoImage::notOffered) and the card shows icons and titles.
struct WaylandWindows {
    std::unique_ptr<ClientWindows> reader;
    std::shared_ptr<WindowServer> server;
};
// `display` null means $WAYLAND_DISPLAY.
WaylandWindows makeWaylandWindows(const char* display = nullptr);

} // namespace tabulo
