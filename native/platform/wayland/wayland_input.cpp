// Seat listeners: the pointer's surface decides the window; keys go to an open menu, else to the focused surface.
#include "native/platform/wayland/wayland_input.h"

#include <cmath>
#include <unistd.h>

#include <QString>

#include <wayland-client.h>
#include <wayland-cursor.h>

#include "native/platform/wayland/wayland_connection.h"
#include "native/platform/wayland/wayland_surface.h"

namespace tabulo::wayland {
namespace {

// Linux input codes (linux/input-event-codes.h), which the protocol passes through unchanged.
constexpr uint32_t buttonLeft = 0x110;
constexpr uint32_t buttonRight = 0x111;
constexpr uint32_t buttonMiddle = 0x112;

// The keys a menu answers to; their codes do not depend on the keyboard layout.
int qtKeyOf(uint32_t code)
{
    switch (code) {
    case 1:
        return Qt::Key_Escape;
    case 14:
        return Qt::Key_Backspace;
    case 15:
        return Qt::Key_Tab;
    // The main Enter key and the keypad's both count as Return.
    case 28:
    case 96:
        return Qt::Key_Return;
    case 57:
        return Qt::Key_Space;
    case 102:
        return Qt::Key_Home;
    case 103:
        return Qt::Key_Up;
    case 104:
        return Qt::Key_PageUp;
    case 105:
        return Qt::Key_Left;
    case 106:
        return Qt::Key_Right;
    case 107:
        return Qt::Key_End;
    case 108:
        return Qt::Key_Down;
    case 109:
        return Qt::Key_PageDown;
    // Zero stands for a key no menu uses; keyboardKey() drops it.
    default:
        return 0;
    }
}

// Each listener is added with the WaylandInput as its data, so one cast serves all the callbacks
// below.
WaylandInput* self(void* data) { return static_cast<WaylandInput*>(data); }

void seatCapabilities(void* data, wl_seat*, uint32_t caps) { self(data)->capabilities(caps); }
void seatName(void*, wl_seat*, const char*) { }
const wl_seat_listener seatListener {seatCapabilities, seatName};

// Coordinates arrive as fixed-point numbers with 8 fraction bits: a raw 2688 is 10.5.
void pointerEnter(void* data, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y)
{
    self(data)->pointerEnter(serial, surface, wl_fixed_to_double(x), wl_fixed_to_double(y));
}
void pointerLeave(void* data, wl_pointer*, uint32_t serial, wl_surface* surface)
{
    self(data)->pointerLeave(serial, surface);
}
void pointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y)
{
    self(data)->pointerMotion(wl_fixed_to_double(x), wl_fixed_to_double(y));
}
void pointerButton(void* data, wl_pointer*, uint32_t serial, uint32_t, uint32_t button, uint32_t state)
{
    self(data)->pointerButton(serial, button, state == WL_POINTER_BUTTON_STATE_PRESSED);
}
void pointerAxis(void* data, wl_pointer*, uint32_t, uint32_t axis, wl_fixed_t value)
{
    self(data)->pointerAxis(axis, wl_fixed_to_double(value));
}
void pointerFrame(void* data, wl_pointer*) { self(data)->pointerFrame(); }
void pointerAxisSource(void*, wl_pointer*, uint32_t) { }
void pointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) { }
void pointerAxisDiscrete(void* data, wl_pointer*, uint32_t axis, int32_t steps)
{
    self(data)->pointerDiscrete(axis, steps);
}
// The entries must follow the protocol's event order. The empty slot belongs to an event newer
// than seat version 5, the highest the connection binds, so it is not called.
const wl_pointer_listener pointerListener {pointerEnter,        pointerLeave, pointerMotion,     pointerButton,
                                           pointerAxis,         pointerFrame, pointerAxisSource, pointerAxisStop,
                                           pointerAxisDiscrete, nullptr};

// The received descriptor is ours, and one comes with each keymap; leaving it open would leak it.
void keyboardKeymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t)
{
    // Only layout-independent keys are read: the map itself is not needed.
    close(fd);
}
// The array of keys already held down is ignored, so they are not reported as presses.
void keyboardEnter(void* data, wl_keyboard*, uint32_t serial, wl_surface* surface, wl_array*)
{
    self(data)->keyboardEnter(serial, surface);
}
void keyboardLeave(void* data, wl_keyboard*, uint32_t, wl_surface*) { self(data)->keyboardLeave(); }
void keyboardKey(void* data, wl_keyboard*, uint32_t serial, uint32_t, uint32_t key, uint32_t state)
{
    self(data)->keyboardKey(serial, key, state == WL_KEYBOARD_KEY_STATE_PRESSED);
}
void keyboardModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { }
// Repeating a held key is left to the client, and nothing here does it: a window gets one press
// and one release.
void keyboardRepeat(void*, wl_keyboard*, int32_t, int32_t) { }
const wl_keyboard_listener keyboardListener {keyboardKeymap, keyboardEnter,     keyboardLeave,
                                             keyboardKey,    keyboardModifiers, keyboardRepeat};

} // namespace

std::unique_ptr<WaylandInput> WaylandInput::make(WaylandConnection& connection)
{
    return std::unique_ptr<WaylandInput>(new WaylandInput(connection));
}

WaylandInput& WaylandInput::of(WaylandConnection& connection) { return connection.input(); }

WaylandInput::WaylandInput(WaylandConnection& connection)
    : connection_(connection)
{
    // Without a seat no listener is added and no pointer or keyboard is ever made; with one,
    // capabilities() creates them when the event arrives.
    if (connection_.seat())
        wl_seat_add_listener(connection_.seat(), &seatListener, this);
    if (connection_.shm() && connection_.compositor()) {
        // Loads the default theme at size 24; its buffers come from shm. Theme and surface are set
        // up together, so showCursor() can take a loaded theme to mean that the surface was made
        // too.
        cursorTheme_ = wl_cursor_theme_load(nullptr, 24, connection_.shm());
        cursorSurface_ = wl_compositor_create_surface(connection_.compositor());
    }
}

WaylandInput::~WaylandInput()
{
    // Release tells the compositor; seats before version 3 only know the client-side destroy.
    const bool release = connection_.seat() && wl_seat_get_version(connection_.seat()) >= 3;
    if (pointer_)
        release ? wl_pointer_release(pointer_) : wl_pointer_destroy(pointer_);
    if (keyboard_)
        release ? wl_keyboard_release(keyboard_) : wl_keyboard_destroy(keyboard_);
    if (cursorSurface_)
        wl_surface_destroy(cursorSurface_);
    if (cursorTheme_)
        wl_cursor_theme_destroy(cursorTheme_);
}

// Comes at the start and again whenever a device kind appears or goes. Comparing with the proxies
// already held makes a repeated event harmless: if a pointer is followed by pointer and keyboard,
// the second event only creates the keyboard.
void WaylandInput::capabilities(uint32_t caps)
{
    const bool pointer = caps & WL_SEAT_CAPABILITY_POINTER;
    const bool keyboard = caps & WL_SEAT_CAPABILITY_KEYBOARD;
    if (pointer && !pointer_) {
        pointer_ = wl_seat_get_pointer(connection_.seat());
        wl_pointer_add_listener(pointer_, &pointerListener, this);
    } else if (!pointer && pointer_) {
        wl_pointer_destroy(pointer_);
        pointer_ = nullptr;
    }
    if (keyboard && !keyboard_) {
        keyboard_ = wl_seat_get_keyboard(connection_.seat());
        wl_keyboard_add_listener(keyboard_, &keyboardListener, this);
    } else if (!keyboard && keyboard_) {
        wl_keyboard_destroy(keyboard_);
        keyboard_ = nullptr;
    }
}

HostedWindow* WaylandInput::pointerWindow() const { return pointerHost_; }

void WaylandInput::showCursor(uint32_t serial)
{
    // Without a cursor of its own a surface shows whatever the last one left, or nothing.
    wl_cursor* cursor = cursorTheme_ ? wl_cursor_theme_get_cursor(cursorTheme_, "left_ptr") : nullptr;
    if (!cursor || cursor->image_count == 0 || !pointer_)
        return;
    // Only the first image is used, so an animated cursor stands still.
    wl_cursor_image* image = cursor->images[0];
    // The buffer belongs to the theme, so it is not destroyed here.
    wl_buffer* buffer = wl_cursor_image_get_buffer(image);
    if (!buffer)
        return;
    // The serial has to be the one of the enter event, or the compositor ignores the request; that
    // is why pointerEnter() passes its own.
    wl_pointer_set_cursor(pointer_, serial, cursorSurface_, static_cast<int32_t>(image->hotspot_x),
                          static_cast<int32_t>(image->hotspot_y));
    wl_surface_attach(cursorSurface_, buffer, 0, 0);
    wl_surface_damage(cursorSurface_, 0, 0, static_cast<int32_t>(image->width), static_cast<int32_t>(image->height));
    // Attach and damage are pending state; the image shows only with the commit.
    wl_surface_commit(cursorSurface_);
}

void WaylandInput::pointerEnter(uint32_t serial, wl_surface* surface, double x, double y)
{
    lastSerial_ = serial;
    showCursor(serial);
    HostedWindow* window = HostedWindow::forSurface(surface);
    // A surface made again leaves no leave event behind for the one it replaced.
    if (pointerHost_ && pointerHost_ != window)
        pointerHost_->pointerLeft();
    // May become null, when the surface belongs to none of our windows; motion, buttons and wheel
    // are then dropped until the next enter.
    pointerHost_ = window;
    if (window)
        window->pointerEntered({x, y});
}

void WaylandInput::pointerLeave(uint32_t serial, wl_surface* surface)
{
    // The serial is stored even if the event is then ignored, so lastSerial_ follows the newest
    // enter, leave, button or key.
    lastSerial_ = serial;
    // The leave of a surface already replaced says nothing about the window's new one.
    HostedWindow* window = surface ? HostedWindow::forSurface(surface) : nullptr;
    if (!window || window != pointerHost_)
        return;
    // Cleared before the call, so code run by the window already sees the pointer as gone.
    pointerHost_ = nullptr;
    window->pointerLeft();
}

void WaylandInput::pointerMotion(double x, double y)
{
    if (HostedWindow* window = pointerWindow())
        window->pointerMoved({x, y});
}

void WaylandInput::pointerButton(uint32_t serial, uint32_t button, bool pressed)
{
    lastSerial_ = serial;
    Qt::MouseButton qt = Qt::NoButton;
    if (button == buttonLeft)
        qt = Qt::LeftButton;
    else if (button == buttonRight)
        qt = Qt::RightButton;
    else if (button == buttonMiddle)
        qt = Qt::MiddleButton;
    // Other buttons, such as the side ones, are not passed on.
    if (qt == Qt::NoButton)
        return;
    if (HostedWindow* window = pointerWindow())
        window->pointerButton(qt, pressed);
}

void WaylandInput::pointerAxis(uint32_t axis, double value)
{
    // Positive values point down and right; Qt's deltas point up and left.
    const int pixels = static_cast<int>(std::lround(-value));
    // Summed rather than sent, because one frame can hold both axes of a diagonal scroll.
    if (axis == WL_POINTER_AXIS_VERTICAL_SCROLL)
        wheelPixels_.ry() += pixels;
    else
        wheelPixels_.rx() += pixels;
    // Seats before version 5 send no frames: each event stands alone.
    if (wl_seat_get_version(connection_.seat()) < 5)
        pointerFrame();
}

// Qt counts 120 for one notch, with the sign turned as in pointerAxis(): two notches down add -240
// to y.
void WaylandInput::pointerDiscrete(uint32_t axis, int32_t steps)
{
    discrete_ = true;
    if (axis == WL_POINTER_AXIS_VERTICAL_SCROLL)
        wheelAngle_.ry() -= steps * 120;
    else
        wheelAngle_.rx() -= steps * 120;
}

void WaylandInput::pointerFrame()
{
    // A frame also closes motion, button and enter events, which leave nothing to scroll.
    if (wheelPixels_.isNull() && wheelAngle_.isNull())
        return;
    // A wheel with notches scrolls by lines; anything else (a touchpad) by pixels.
    const QPoint angle = discrete_ ? wheelAngle_ : wheelPixels_ * 8;
    // One notch down gives an angle of -120 and no pixels, even if the same frame carried an axis
    // value. A touchpad moving 10 down gives -10 pixels and an angle of -80.
    const QPoint pixels = discrete_ ? QPoint() : wheelPixels_;
    // Emptied before the window is called and even when there is none, so no scrolling carries
    // over into the next frame or another window.
    wheelAngle_ = wheelPixels_ = QPoint();
    discrete_ = false;
    if (HostedWindow* window = pointerWindow())
        window->pointerWheel(angle, pixels);
}

// The surface is kept rather than its window; keyboardKey() looks the window up for each key.
void WaylandInput::keyboardEnter(uint32_t serial, wl_surface* surface)
{
    lastSerial_ = serial;
    keyboardSurface_ = surface;
}

void WaylandInput::keyboardLeave() { keyboardSurface_ = nullptr; }

void WaylandInput::keyboardKey(uint32_t serial, uint32_t key, bool pressed)
{
    lastSerial_ = serial;
    const int qt = qtKeyOf(key);
    // Letters and other unlisted keys end here, after their serial was noted.
    if (!qt)
        return;
    // An open menu comes before the focused surface. The target is chosen anew for each event, so
    // nothing ties a release to the window that got the press.
    HostedWindow* target = HostedWindow::openMenu();
    if (!target && keyboardSurface_)
        target = HostedWindow::forSurface(keyboardSurface_);
    // Space is the one listed key that also carries text; the others send an empty string.
    if (target)
        target->key(qt, pressed, qt == Qt::Key_Space ? QStringLiteral(" ") : QString());
}

} // namespace tabulo::wayland
