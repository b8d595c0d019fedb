// The window server: client windows front to back and one-window captures at a given pixel size.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "native/platform/geometry.h"

namespace tabulo {

struct ServerWindow {
    uint32_t id = 0;
    Rect frame; // points (device pixels over the display's scale), model coordinates
    std::string title;
    int32_t layer = 0; // 0 for normal application windows
    std::optional<int32_t> process;
    bool onScreen = false; // mapped and not minimised
    bool minimised = false; // iconified; off screen for that reason rather than another desktop's
};

struct CaptureError {
    std::string message;
    // The user refused screen recording (never happens on X11, kept for the preview's rules).
    bool userDeclined = false;
};

// Why a capture that is no failure brought no image.
enum class NoImage {
    none,
    unchanged, // nothing was drawn in the window since the last image
    notReady, // the off-screen copy has not been drawn into yet: a capture now would be black
    hidden, // the window is not on screen (minimised, another desktop)
    notOffered, // the display server gives no window images (a compositor without a capture protocol)
};

struct WindowCapture {
    QImage image; // empty when `error` is set or `noImage` says why not
    std::optional<CaptureError> error;
    NoImage noImage = NoImage::none;
};

// Every operation may block on the server: call them on the worker thread only, one at a time.
class WindowServer {
public:
    virtual ~WindowServer() = default;
    // Client windows in no particular order, and the ids of those on screen, front-most first.
    // Both empty when the server cannot be read.
    struct WindowList {
        std::vector<ServerWindow> windows;
        std::vector<uint32_t> frontToBack;
    };
    virtual WindowList windows() = 0;
    // One window's own content scaled to width x height pixels; a window that vanished or any
    // server error is a capture error. With `onlyIfChanged`, a window known not to have changed
    // since its last capture gives no image (NoImage::unchanged).
    virtual WindowCapture capture(uint32_t window, int width, int height, bool onlyIfChanged = false) = 0;
    // The window's own icon, about `size` pixels square; empty when it has none.
    virtual QImage icon(uint32_t window, int size)
    {
        (void)window;
        (void)size;
        return {};
    }
    // Windows held for capture (e.g. redirected off screen) are let go.
    virtual void release() = 0;
};

// X11 through a connection of its own; null when no display can be opened. `pixelsPerPoint` is
// the display's scale (Qt's device pixel ratio): frames are given in points.
std::unique_ptr<WindowServer> makeX11WindowServer(double pixelsPerPoint = 1);

} // namespace tabulo
