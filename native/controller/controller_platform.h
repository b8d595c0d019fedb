// The system services the controller uses, handed in whole so tests can replace each one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "native/platform/scheduler.h"
#include "native/platform/screens.h"
#include "native/platform/tray_items.h"
#include "native/platform/worker.h"
#include "native/platform/workspace.h"

namespace tabulo {

struct ControllerPlatform {
    std::unique_ptr<Workspace> workspace;
    std::unique_ptr<Screens> screens;
    std::unique_ptr<Scheduler> scheduler;
    // Whether this process is trusted to read other applications' menu-bar entries.
    std::function<bool()> trusted;
    // Applications' own tray icons, read on `worker` by the menu-bar entry scan.
    std::shared_ptr<TrayItems> tray;
    std::unique_ptr<Worker> worker;
    int32_t ownProcess = 0;

    // This desktop's realisations.
    static ControllerPlatform system();
};

} // namespace tabulo
