// What changed between two readings of the running applications, as workspace notifications.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "native/model/running_app.h"

namespace tabulo {

// Attention: which applications ask for attention changed, and nothing else needs saying.
enum class WorkspaceEvent { Launch, Terminate, Activate, Unhide, Wake, SpaceChange, Attention };

// One reading of the workspace: the applications in launch order, whether every window of a
// process is hidden, the active process (0 for none) and the current desktop.
struct WorkspaceSnapshot {
    std::vector<RunningApp> apps;
    std::map<int32_t, bool> hiddenByPid;
    int32_t active = 0;
    uint32_t desktop = 0;
    bool operator==(const WorkspaceSnapshot&) const = default;
};

// The notifications that lead from `before` (the last announced reading) to `after`, in the
// order launch, terminate, activate, unhide, desktop change; empty when nothing changed.
std::vector<WorkspaceEvent> classify(const WorkspaceSnapshot& before, const WorkspaceSnapshot& after);

} // namespace tabulo
