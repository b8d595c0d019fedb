// Reads of the desktop value.
#include "native/model/desktop_state.h"

#include <algorithm>

namespace tabulo {

// The pointer refers into apps, so it lives no longer than this state and its unchanged vector.
const DesktopApp* DesktopState::app(int32_t processIdentifier) const
{
    auto it = std::find_if(apps.begin(), apps.end(),
                           [&](const DesktopApp& a) { return a.app.processIdentifier == processIdentifier; });
    return it == apps.end() ? nullptr : &*it;
}

// Follows the same lifetime rule as app(), with windows as the storage.
const DesktopWindow* DesktopState::window(uint32_t id) const
{
    auto it = std::find_if(windows.begin(), windows.end(), [&](const DesktopWindow& w) { return w.id == id; });
    return it == windows.end() ? nullptr : &*it;
}

std::vector<RunningApp> DesktopState::runningApplications() const
{
    std::vector<RunningApp> out;
    out.reserve(apps.size());
    for (const DesktopApp& a : apps)
        out.push_back(a.app);
    return out;
}

// An unknown process counts as not asking for attention.
bool DesktopState::wantsAttention(int32_t processIdentifier) const
{
    const DesktopApp* a = app(processIdentifier);
    return a && a->attention;
}

// The result is never empty: an unknown 42, or an application without recorded processes, yields
// {42}.
std::vector<int32_t> DesktopState::processesOf(int32_t processIdentifier) const
{
    const DesktopApp* a = app(processIdentifier);
    if (!a || a->processes.empty())
        return {processIdentifier};
    return a->processes;
}

} // namespace tabulo
