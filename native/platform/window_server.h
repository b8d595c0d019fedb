// The window server: one-window captures and window icons. Which windows exist, and their states, come
// from the desktop value.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QImage>

#include "native/platform/geometry.h"

namespace tabulo {

// A window as a card shows it: from the desktop value, with its size from its last capture.
struct ServerWindow {
    uint32_t id = 0;
    Rect frame; // points; only the size is known (0 until a capture read it), at the origin
    std::string title;
    bool onScreen = false; // shown on this desktop, not minimised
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
    // The window's size in points (device pixels over the display's scale) as this capture read
    // it; 0 when it could not be read.
    double width = 0;
    double height = 0;
};

// The pixel size to capture a window of the given size in points at.
using CaptureSize = std::function<std::pair<int, int>(double width, double height)>;

// Every operation may block on the server: call them on the worker thread only, one at a time.
class WindowServer {
public:
    virtual ~WindowServer() = default;
    // One window's own content scaled to the pixel size `size` gives for its size in points; a
    // window that vanished or any server error is a capture error. With `onlyIfChanged`, a window
    // known not to have changed since its last capture gives no image (NoImage::unchanged).
    virtual WindowCapture capture(uint32_t window, const CaptureSize& size, bool onlyIfChanged = false) = 0;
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
