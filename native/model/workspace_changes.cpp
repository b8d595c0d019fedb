// Workspace notifications derived from two readings.
#include "native/model/workspace_changes.h"

#include <algorithm>
#include <set>

namespace tabulo {

std::vector<WorkspaceEvent> classify(const WorkspaceSnapshot& before, const WorkspaceSnapshot& after)
{
    std::set<int32_t> was;
    for (const auto& a : before.apps)
        was.insert(a.processIdentifier);
    std::set<int32_t> is;
    for (const auto& a : after.apps)
        is.insert(a.processIdentifier);

    std::vector<WorkspaceEvent> events;
    const bool launched = std::any_of(is.begin(), is.end(), [&](int32_t p) { return !was.count(p); });
    const bool terminated = std::any_of(was.begin(), was.end(), [&](int32_t p) { return !is.count(p); });
    if (launched)
        events.push_back(WorkspaceEvent::Launch);
    if (terminated)
        events.push_back(WorkspaceEvent::Terminate);
    // A changed description of the same processes (a policy, a name) is reported like a
    // change of the active application: both only call for a redraw.
    if (after.active != before.active || (!launched && !terminated && after.apps != before.apps))
        events.push_back(WorkspaceEvent::Activate);
    const bool unhidden = std::any_of(after.hiddenByPid.begin(), after.hiddenByPid.end(), [&](const auto& h) {
        auto old = before.hiddenByPid.find(h.first);
        return old != before.hiddenByPid.end() && old->second && !h.second;
    });
    if (unhidden)
        events.push_back(WorkspaceEvent::Unhide);
    if (after.desktop != before.desktop)
        events.push_back(WorkspaceEvent::SpaceChange);
    return events;
}

} // namespace tabulo
