// Which way the display server gives one window's image, asked once at start.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QVariantMap>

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

// One window's image as KWin's screenshot service gave it.
struct KwinWindowImage {
    QImage image; // empty when the service gave none, or bytes that do not make the image it named
    double scale = 1; // device pixels per point of `image`
    bool refused = false; // the service answered with an error, or not in time
    bool gone = false; // the service knows no window by that handle (it closed meanwhile)
};
// `handle` is the window's uuid from Plasma's window management. Blocks for at most about `timeout`.
KwinWindowImage kwinCaptureWindow(const std::string& handle,
                                  std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));
// The image the service's raw bytes and its results describe; null when they do not agree.
QImage kwinRawImage(const QByteArray& bytes, const QVariantMap& results);

} // namespace tabulo
