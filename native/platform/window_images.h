// Which way the display server gives one window's image, asked once at start.
#pragma once

#include <string>
#include <vector>

namespace tabulo {

enum class WindowImageOffer {
    none, // a compositor without a capture protocol (sway 1.7): the card shows icons and titles
    imageCopyCapture, // ext_image_copy_capture_v1 with a toplevel source
    kwinScreenShot, // KDE's org.kde.KWin.ScreenShot2.CaptureWindow over D-Bus
};

// The Wayland compositor's globals as "interface version"; empty without a connection.
// `display` null means $WAYLAND_DISPLAY.
std::vector<std::string> waylandGlobals(const char* display = nullptr);
// From the compositor's globals, and whether KWin's screenshot service answers on the session bus.
WindowImageOffer windowImageOffer(const std::vector<std::string>& globals, bool kwinScreenShot);
// Whether KWin's screenshot service offers CaptureWindow on the session bus (asked with a short
// timeout; false without a bus).
bool kwinScreenShotOffered();

} // namespace tabulo
