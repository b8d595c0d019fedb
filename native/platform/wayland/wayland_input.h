// The seat: pointer and keys on our surfaces, handed to the window each surface shows.
#pragma once

#include <cstdint>
#include <memory>

#include <QPoint>
#include <QPointer>

struct wl_keyboard;
struct wl_pointer;
struct wl_surface;
struct wl_cursor_theme;

namespace tabulo::wayland {

class WaylandConnection;
class HostedWindow;

class WaylandInput {
public:
    // The seat of `connection`, which owns it; listened to from then on.
    static std::unique_ptr<WaylandInput> make(WaylandConnection& connection);
    static WaylandInput& of(WaylandConnection& connection);
    ~WaylandInput();

    // The latest input serial, which a popup's grab must name; 0 before any input.
    uint32_t lastSerial() const { return lastSerial_; }

    // Wire callbacks; not for callers.
    void capabilities(uint32_t caps);
    void pointerEnter(uint32_t serial, wl_surface* surface, double x, double y);
    void pointerLeave(uint32_t serial, wl_surface* surface);
    void pointerMotion(double x, double y);
    void pointerButton(uint32_t serial, uint32_t button, bool pressed);
    void pointerAxis(uint32_t axis, double value);
    void pointerDiscrete(uint32_t axis, int32_t steps);
    void pointerFrame();
    void keyboardEnter(uint32_t serial, wl_surface* surface);
    void keyboardLeave();
    void keyboardKey(uint32_t serial, uint32_t key, bool pressed);

private:
    explicit WaylandInput(WaylandConnection& connection);
    HostedWindow* pointerWindow() const;
    void showCursor(uint32_t serial);

    WaylandConnection& connection_;
    wl_pointer* pointer_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    // The window under the pointer, which keeps it while its surface is made again.
    QPointer<HostedWindow> pointerHost_;
    wl_surface* keyboardSurface_ = nullptr;
    wl_cursor_theme* cursorTheme_ = nullptr;
    wl_surface* cursorSurface_ = nullptr;
    uint32_t lastSerial_ = 0;
    // Wheel motion gathered until the frame that ends it.
    QPoint wheelAngle_;
    QPoint wheelPixels_;
    bool discrete_ = false;
};

} // namespace tabulo::wayland
