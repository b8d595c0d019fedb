// The desktop's top-level windows as one reader keeps them: identity, owner and state, in stacking order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "native/model/window_match.h"

namespace tabulo {

struct ClientWindow {
    uint32_t window = 0;
    WindowIdentity identity;
    int32_t pid = 0; // as the window states it (_NET_WM_PID); 0 when it names none
    std::string machine; // the host the window says it runs on; empty when unsaid
    std::vector<std::string> command; // WM_COMMAND, for windows that name no process
    bool normal = false; // an application window, not a dock, menu or dialog
    bool dialog = false; // a dialog (typed so, or an untyped window transient for another)
    bool hidden = false; // minimised
    std::optional<uint32_t> desktop; // _NET_WM_DESKTOP (0xFFFFFFFF: all); none when it names none
    bool attention = false; // _NET_WM_STATE_DEMANDS_ATTENTION, or the urgency hint of WM_HINTS
    // Changes whenever class, the names it gives itself, pid, machine or command change: the
    // window is matched again. Not with the title, which the matching does not read.
    uint64_t identityVersion = 0;
};

struct WindowChanges {
    bool list = false; // windows came, went or restacked
    bool identity = false; // some window's identity changed
    bool state = false; // type or minimised state
    bool title = false; // read with the windows: titles are fetched when asked for, not on each change
    bool active = false;
    bool desktop = false;
    bool lost = false; // the display went away
    bool more = false; // events are waiting that the socket will not announce again
    bool any() const { return list || identity || state || title || active || desktop; }
};

// One source of windows. The X11 reader keeps a cache per window and, on a change of one
// property, reads only that property; a Wayland source fills the same fields (app_id as the
// class, title, states; a process only on KDE).
class ClientWindows {
public:
    virtual ~ClientWindows() = default;
    virtual bool connected() const = 0;
    // The socket to watch for changes; -1 without one, when `setNotify` tells instead.
    virtual int fileDescriptor() const = 0;
    // Called when changes arrived that drain() would apply (for a reader without a socket).
    virtual void setNotify(std::function<void()> arrived) { (void)arrived; }
    // Applies every waiting change to the cache and says what kind of change it was.
    virtual WindowChanges drain() = 0;
    // Shown client windows, bottom to top. Reading titles here may take events off the socket,
    // where its notifier no longer sees them: `waiting` then says drain() has work.
    virtual const std::vector<ClientWindow>& windows() = 0;
    virtual bool waiting() const { return false; }
    // While on, a title change is read with the other changes and drain() tells of it (a card
    // shows titles); while off, titles are read only when the windows are next asked for.
    virtual void followTitles(bool on) { (void)on; }
    // 0 when none is known.
    virtual uint32_t activeWindow() const = 0;
    virtual uint32_t desktop() const = 0;
    // Asks the window manager (or, without one, the server) to bring `window` forward.
    virtual void activate(uint32_t window) = 0;
    // Asks the window manager to show the given desktop.
    virtual void switchDesktop(uint32_t desktop) = 0;
};

// `display` null means $DISPLAY; without a display the list stays empty.
std::unique_ptr<ClientWindows> makeX11ClientWindows(const char* display = nullptr);
// The compositor's window list (wlroots' foreign-toplevel management, or KDE Plasma's window
// management) on a connection of its own; `display` null means $WAYLAND_DISPLAY. Not connected
// when the compositor offers neither. Ids are the reader's own; there is no process on wlroots.
std::unique_ptr<ClientWindows> makeWaylandClientWindows(const char* display = nullptr);

} // namespace tabulo
