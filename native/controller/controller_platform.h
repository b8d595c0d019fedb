// The system services the controller uses, handed in whole so tests can replace each one.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "native/dock/dock_services.h"
#include "native/platform/launcher_entries.h"
#include "native/platform/motion_setting.h"
#include "native/platform/scheduler.h"
#include "native/platform/screens.h"
#include "native/platform/tray_items.h"
#include "native/platform/window_server.h"
#include "native/platform/worker.h"
#include "native/platform/workspace.h"

namespace tabulo {

class AppCatalog;
class ScreenCaptureAccess;

// The one door to the system: every service the controller reaches, and nothing reached around it.
struct ControllerPlatform {
    // Slow work (the Dock restart, the desktop-entry index, captures, the menu-bar entry scan) runs here; the
    // dispatcher's installed scan shares it. Declared first so that it outlives the services that hand work to it.
    std::shared_ptr<Worker> worker;
    // The installed applications, shared with the dispatcher's installed list and Dock import.
    std::shared_ptr<AppCatalog> catalog;
    std::unique_ptr<Workspace> workspace;
    std::unique_ptr<Screens> screens;
    std::unique_ptr<Scheduler> scheduler;
    std::unique_ptr<MotionSetting> motion;
    // Whether this process is trusted to read other applications' menu-bar entries.
    std::function<bool()> trusted;
    // Applications' own tray icons, read on `worker` by the menu-bar entry scan.
    std::shared_ptr<TrayItems> tray;
    int32_t ownProcess = 0;
    // Opens the Dock's preferences and its restart; null where there is no Dock to keep.
    dock::DockFactory openDock;
    // The screen-recording permission as the dispatcher knows it; null reads as not granted.
    ScreenCaptureAccess* screenAccess = nullptr;
    // Window list and captures for hover cards; both are used only through the worker.
    std::shared_ptr<WindowServer> windowServer;
    // Applications' counts, progress and urgency for their icons; null where no bus is reached.
    std::unique_ptr<LauncherEntrySource> launcherEntries;
    // One pass of the keeper that holds the Dock hidden while persistent hiding is on.
    std::function<void(bool dockPersistent, bool qaMode, std::string& dockError,
                       const std::function<void(const std::string&)>& emitError)>
        keepDock;

    // This desktop's realisations, with slow work on `worker` (a new one when null) and windows
    // matched against `catalog` (a new one when null).
    static ControllerPlatform system(std::shared_ptr<Worker> worker = nullptr,
                                     std::shared_ptr<AppCatalog> catalog = nullptr);
};

} // namespace tabulo
