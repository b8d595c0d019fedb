// The system services the controller uses, handed in whole so tests can replace each one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "native/platform/scheduler.h"
#include "native/platform/screens.h"
#include "native/platform/window_server.h"
#include "native/platform/worker.h"
#include "native/platform/workspace.h"

namespace tabulo {

struct ControllerPlatform {
    std::unique_ptr<Workspace> workspace;
    std::unique_ptr<Screens> screens;
    std::unique_ptr<Scheduler> scheduler;
    // Whether this process is trusted to read other applications' menu-bar entries.
    std::function<bool()> trusted;
    int32_t ownProcess = 0;
    // Window list and captures for hover cards; both are used only through the worker.
    std::shared_ptr<WindowServer> windowServer;
    std::shared_ptr<Worker> worker;

    // This desktop's realisations.
    static ControllerPlatform system();
};

} // namespace tabulo
