// The system services the controller uses, handed in whole so tests can replace each one.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "native/platform/motion_setting.h"
#include "native/platform/scheduler.h"
#include "native/platform/screens.h"
#include "native/platform/workspace.h"

namespace tabulo {

struct ControllerPlatform {
    std::unique_ptr<Workspace> workspace;
    std::unique_ptr<Screens> screens;
    std::unique_ptr<Scheduler> scheduler;
    std::unique_ptr<MotionSetting> motion;
    // Whether this process is trusted to read other applications' menu-bar entries.
    std::function<bool()> trusted;
    int32_t ownProcess = 0;
    // One pass of the keeper that holds the Dock hidden while persistent hiding is on.
    std::function<void(bool dockPersistent, bool qaMode, std::string& dockError,
                       const std::function<void(const std::string&)>& emitError)>
        keepDock;
    // Which running applications show their own menu-bar entry: identifier -> "present" or "absent".
    std::function<std::map<std::string, std::string>()> menuBarEntries;

    // This desktop's realisations.
    static ControllerPlatform system();
};

} // namespace tabulo
