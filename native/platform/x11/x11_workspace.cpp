// The desktop workspace over the X11 window reader.
#include "native/platform/x11/x11_workspace.h"

#include "native/platform/session.h"
#include "native/platform/wayland_windows.h"
#include "native/platform/window_server.h"
#include "native/platform/x11/app_launcher.h"

namespace tabulo {

namespace {

// Builds the desktop workspace for the session at hand. The base class does the work; what varies
// is the window reader passed to it and the window server kept beside it. Both constructors hand
// over the same launcher, which forwards to launchApplication, and the factory picks between them
// by asking waylandSession first.
ApplicationLauncher desktopLauncher()
{
    return
        [](const std::string& path, const std::vector<std::string>& files) { return launchApplication(path, files); };
}

} // namespace

X11Workspace::X11Workspace(const char* display, Worker* worker, std::shared_ptr<AppCatalog> catalog)
    : DesktopWorkspace(makeX11ClientWindows(display), worker, desktopLauncher(), std::move(catalog))
{
}

X11Workspace::X11Workspace(std::unique_ptr<ClientWindows> reader, Worker* worker,
                           std::shared_ptr<WindowServer> windowServer, std::shared_ptr<AppCatalog> catalog)
    : DesktopWorkspace(std::move(reader), worker, desktopLauncher(), std::move(catalog))
    , windowServer_(std::move(windowServer))
{
}

std::unique_ptr<Workspace> makeWorkspace(Worker* worker, std::shared_ptr<AppCatalog> catalog)
{
    // Only this branch supplies a window server; the constructor used for X11 leaves windowServer_
    // null, so callers must expect null from windowServer().
    if (waylandSession()) {
        WaylandWindows windows = makeWaylandWindows();
        return std::make_unique<X11Workspace>(std::move(windows.reader), worker, std::move(windows.server),
                                              std::move(catalog));
    }
    return std::make_unique<X11Workspace>(nullptr, worker, std::move(catalog));
}

} // namespace tabulo
