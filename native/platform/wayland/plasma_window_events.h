// KDE Plasma's window events decoded into the window list; the wire is the reader's.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "native/platform/wayland/toplevel_list.h"

namespace tabulo {

// Plasma sends a window's first state and then says `initial_state`; later events each stand
// alone. A window on no virtual desktop is on all of them.
class PlasmaWindowEvents {
public:
    // The state bits of org_kde_plasma_window_management.state this reader reads and sets.
    enum Flag : uint32_t {
        active = 0x1,
        minimized = 0x2,
        onAllDesktops = 0x40,
        demandsAttention = 0x80,
        skipTaskbar = 0x1000,
    };

    explicit PlasmaWindowEvents(ToplevelList& list)
        : list_(list)
    {
    }

    // A `window` or `window_with_uuid` event: the id of the new window.
    uint32_t announced();
    void titleChanged(uint32_t id, const char* title);
    void appIdChanged(uint32_t id, const char* appId);
    void stateChanged(uint32_t id, uint32_t flags);
    void pidChanged(uint32_t id, uint32_t pid);
    void parentWindow(uint32_t id, uint32_t parent); // 0: none
    void virtualDesktopEntered(uint32_t id, const char* desktop);
    void virtualDesktopLeft(uint32_t id, const char* desktop);
    void initialState(uint32_t id);
    void unmapped(uint32_t id);

    const std::set<std::string>& desktopsOf(uint32_t id) { return windows_[id].desktops; }

private:
    struct Window {
        bool initial = false; // its first state is complete
        uint32_t flags = 0;
        std::set<std::string> desktops;
    };
    void applyState(uint32_t id);
    void changed(uint32_t id);

    ToplevelList& list_;
    std::map<uint32_t, Window> windows_;
};

} // namespace tabulo
