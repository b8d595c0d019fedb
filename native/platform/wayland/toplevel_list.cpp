// A compositor's window list as plain values.
#include "native/platform/wayland/toplevel_list.h"

#include <algorithm>

namespace tabulo {

// Gathers what a compositor says about each window and turns it into a list of client windows with
// a record of what changed. Setters write to pending entries only; commit compares a pending entry
// with the committed one, raises the change flags, copies it over and has rebuild derive the shown
// list and the active window. Setters and commit ignore an id that is not in the list, so a late
// event for a removed window does nothing.
uint32_t ToplevelList::add()
{
    Entry e;
    e.id = ++next_;
    pending_.push_back(std::move(e));
    return next_;
}

ToplevelList::Entry* ToplevelList::find(uint32_t id)
{
    auto it = std::find_if(pending_.begin(), pending_.end(), [&](const Entry& e) { return e.id == id; });
    return it == pending_.end() ? nullptr : &*it;
}

const ToplevelList::Entry* ToplevelList::find(uint32_t id) const
{
    auto it = std::find_if(pending_.begin(), pending_.end(), [&](const Entry& e) { return e.id == id; });
    return it == pending_.end() ? nullptr : &*it;
}

bool ToplevelList::known(uint32_t id) const { return find(id) != nullptr; }

void ToplevelList::setAppId(uint32_t id, std::string appId)
{
    if (Entry* e = find(id))
        e->appId = std::move(appId);
}

void ToplevelList::setTitle(uint32_t id, std::string title)
{
    if (Entry* e = find(id))
        e->title = std::move(title);
}

void ToplevelList::setState(uint32_t id, State state)
{
    if (Entry* e = find(id))
        e->state = state;
}

void ToplevelList::setPid(uint32_t id, int32_t pid)
{
    if (Entry* e = find(id))
        e->pid = pid > 0 ? pid : 0;
}

void ToplevelList::setParent(uint32_t id, uint32_t parent)
{
    // A window named as its own parent gets none, or rebuild would take it for a dialog.
    if (Entry* e = find(id))
        e->parent = parent == id ? 0 : parent;
}

void ToplevelList::enterOutput(uint32_t id, uintptr_t output)
{
    Entry* e = find(id);
    // Held once however often it is entered, so outputsOf returns no duplicates.
    if (e && std::find(e->outputs.begin(), e->outputs.end(), output) == e->outputs.end())
        e->outputs.push_back(output);
}

void ToplevelList::leaveOutput(uint32_t id, uintptr_t output)
{
    if (Entry* e = find(id))
        std::erase(e->outputs, output);
}

void ToplevelList::outputGone(uintptr_t output)
{
    // Pending entries are cleaned too, or the next commit would bring the output back.
    for (Entry& e : pending_)
        std::erase(e.outputs, output);
    for (Entry& e : current_)
        std::erase(e.outputs, output);
}

void ToplevelList::commit(uint32_t id)
{
    Entry* next = find(id);
    if (!next)
        return;
    auto it = std::find_if(current_.begin(), current_.end(), [&](const Entry& e) { return e.id == id; });
    if (it == current_.end()) {
        next->shown = true;
        // One counter serves all windows, so a new version is a number no window has had before.
        next->identityVersion = ++versions_;
        current_.push_back(*next);
        changes_.list = true;
        changes_.identity = true;
        changes_.title = true;
        changes_.state = true;
        if (next->state.activated)
            changes_.active = true;
        rebuild();
        return;
    }
    Entry& was = *it;
    // The title is no part of this test: a new title alone keeps the identity version.
    if (was.appId != next->appId || was.pid != next->pid) {
        next->identityVersion = ++versions_;
        changes_.identity = true;
    } else {
        next->identityVersion = was.identityVersion;
    }
    if (was.title != next->title)
        changes_.title = true;
    if (was.state.minimised != next->state.minimised || was.state.skipTaskbar != next->state.skipTaskbar
        || was.parent != next->parent)
        changes_.state = true;
    if (was.state.allDesktops != next->state.allDesktops)
        changes_.desktop = true;
    if (was.state.attention != next->state.attention)
        changes_.state = true;
    // Worked out before the copy below overwrites the old state. Only the step from inactive to
    // active moves a window; one that stays active keeps its place.
    const bool raised = next->state.activated && !was.state.activated;
    if (was.state.activated != next->state.activated)
        changes_.active = true;
    next->shown = true;
    was = *next;
    if (raised) {
        // Activation brings a window to the front: the only stacking a window list tells.
        Entry moved = std::move(was);
        // With 1, 2, 3 in the list, activating 1 gives 2, 3, 1. The entry is moved out first
        // because the erase invalidates both `it` and `was`.
        current_.erase(it);
        current_.push_back(std::move(moved));
        changes_.list = true;
    }
    rebuild();
}

void ToplevelList::remove(uint32_t id)
{
    std::erase_if(pending_, [&](const Entry& e) { return e.id == id; });
    const size_t before = current_.size();
    std::erase_if(current_, [&](const Entry& e) { return e.id == id; });
    // A window that was never committed goes without a change being reported.
    if (current_.size() != before) {
        changes_.list = true;
        if (active_ == id)
            changes_.active = true;
    }
    // Children of the removed window lose their parent, so rebuild counts them as normal windows
    // unless they are kept off task bars.
    for (Entry& e : pending_)
        if (e.parent == id)
            e.parent = 0;
    for (Entry& e : current_)
        if (e.parent == id)
            e.parent = 0;
    rebuild();
}

void ToplevelList::rebuild()
{
    shown_.clear();
    // 0 means no active window, as ids start at 1. If several entries are activated, the topmost
    // wins.
    active_ = 0;
    for (const Entry& e : current_) {
        ClientWindow w;
        w.window = e.id;
        // The app_id is all a Wayland window says of itself: held as its class.
        w.identity.windowClass = e.appId;
        w.identity.title = e.title;
        w.pid = e.pid;
        // A window with a parent is a dialog of it; one the compositor keeps off task bars is no
        // application window either.
        w.normal = e.parent == 0 && !e.state.skipTaskbar;
        w.hidden = e.state.minimised;
        if (e.state.allDesktops)
            w.desktop = 0xFFFFFFFFu;
        w.attention = e.state.attention;
        w.identityVersion = e.identityVersion;
        if (e.state.activated)
            active_ = e.id;
        shown_.push_back(std::move(w));
    }
}

WindowChanges ToplevelList::take()
{
    // Flags from several commits add up until they are taken here.
    WindowChanges changes = changes_;
    changes_ = {};
    return changes;
}

uint32_t ToplevelList::parentOf(uint32_t id) const
{
    // Answers from the pending entry, so a parent shows here before it is committed.
    const Entry* e = find(id);
    return e ? e->parent : 0;
}

std::vector<uintptr_t> ToplevelList::outputsOf(uint32_t id) const
{
    const Entry* e = find(id);
    return e ? e->outputs : std::vector<uintptr_t> {};
}

} // namespace tabulo
