// KDE Plasma's window events decoded into the window list.
#include "native/platform/wayland/plasma_window_events.h"

namespace tabulo {

// Keeps the raw flags and desktop set of each Plasma window and turns them into the state the
// window list holds. Title, app id, pid and parent go straight to the list, while a flag or
// desktop event recomputes the whole state through applyState. Nothing is committed until
// initialState has marked the window complete; later changes commit at once through changed.
uint32_t PlasmaWindowEvents::announced()
{
    const uint32_t id = list_.add();
    windows_[id] = {};
    return id;
}

void PlasmaWindowEvents::changed(uint32_t id)
{
    auto it = windows_.find(id);
    if (it != windows_.end() && it->second.initial)
        list_.commit(id);
}

void PlasmaWindowEvents::titleChanged(uint32_t id, const char* title)
{
    list_.setTitle(id, title ? title : "");
    changed(id);
}

void PlasmaWindowEvents::appIdChanged(uint32_t id, const char* appId)
{
    list_.setAppId(id, appId ? appId : "");
    changed(id);
}

void PlasmaWindowEvents::applyState(uint32_t id)
{
    // The subscript would create a record for an unknown id, so callers check first that the
    // window is known.
    const Window& w = windows_[id];
    ToplevelList::State state;
    state.activated = w.flags & active;
    state.minimised = w.flags & minimized;
    state.attention = w.flags & demandsAttention;
    state.skipTaskbar = w.flags & skipTaskbar;
    // A window that leaves its last desktop therefore counts as on all of them again.
    state.allDesktops = (w.flags & onAllDesktops) || w.desktops.empty();
    list_.setState(id, state);
}

void PlasmaWindowEvents::stateChanged(uint32_t id, uint32_t flags)
{
    if (!windows_.count(id))
        return;
    windows_[id].flags = flags;
    applyState(id);
    changed(id);
}

void PlasmaWindowEvents::pidChanged(uint32_t id, uint32_t pid)
{
    // A number beyond a pid's range names no process.
    list_.setPid(id, pid <= 0x7FFFFFFFu ? int32_t(pid) : 0);
    changed(id);
}

void PlasmaWindowEvents::parentWindow(uint32_t id, uint32_t parent)
{
    list_.setParent(id, parent);
    changed(id);
}

void PlasmaWindowEvents::virtualDesktopEntered(uint32_t id, const char* desktop)
{
    if (!windows_.count(id) || !desktop)
        return;
    windows_[id].desktops.insert(desktop);
    applyState(id);
    changed(id);
}

void PlasmaWindowEvents::virtualDesktopLeft(uint32_t id, const char* desktop)
{
    if (!windows_.count(id) || !desktop)
        return;
    windows_[id].desktops.erase(desktop);
    applyState(id);
    changed(id);
}

void PlasmaWindowEvents::initialState(uint32_t id)
{
    auto it = windows_.find(id);
    if (it == windows_.end())
        return;
    it->second.initial = true;
    // Needed even when no state event came: a window that entered no desktop is marked as on all
    // desktops here.
    applyState(id);
    list_.commit(id);
}

void PlasmaWindowEvents::unmapped(uint32_t id)
{
    windows_.erase(id);
    list_.remove(id);
}

} // namespace tabulo
