// A Wayland compositor's window list, and the window server that goes with it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "native/platform/client_windows.h"
#include "native/platform/window_images.h"
#include "native/platform/window_server.h"

namespace tabulo {

// The reader (main thread) and the window server (worker) share the reader's ids: the server
// lists what the reader last read. KWin's screenshot service gives images of Plasma's windows; where
// the compositor gives none (sway 1.7) or refuses, every capture says so (NoImage::notOffered) and
// the card shows icons and titles.
struct WaylandWindows {
    std::unique_ptr<ClientWindows> reader;
    std::shared_ptr<WindowServer> server;
};
// `display` null means $WAYLAND_DISPLAY.
WaylandWindows makeWaylandWindows(const char* display = nullptr);

class PublishedWindows;
// The server alone: `probe` says at the first capture which way images come; `kwin` captures one
// window by its Plasma uuid (kwinCaptureWindow when null).
std::shared_ptr<WindowServer>
makeWaylandWindowServer(std::shared_ptr<PublishedWindows> published, std::function<WindowImageOffer()> probe,
                        std::function<KwinWindowImage(const std::string&)> kwin = nullptr);

} // namespace tabulo
