// The desktop workspace over the X11 window reader.
#include "native/platform/x11/x11_workspace.h"

#include "native/platform/x11/app_launcher.h"

namespace tabulo {

X11Workspace::X11Workspace(const char* display, Worker* worker)
    : DesktopWorkspace(
        makeX11ClientWindows(display), worker,
        [](const std::string& path, const std::vector<std::string>& files) { return launchApplication(path, files); })
{
}

std::unique_ptr<Workspace> makeWorkspace(Worker* worker) { return std::make_unique<X11Workspace>(nullptr, worker); }

} // namespace tabulo
