// The desktop workspace over the X11 window reader, with this desktop's launcher.
#pragma once

#include "native/platform/desktop_workspace.h"

namespace tabulo {

class WindowServer;

class X11Workspace final : public DesktopWorkspace {
    Q_OBJECT
public:
    // `display` null means $DISPLAY (Qt's connection when Qt runs on it); without a display the
    // list stays empty. `catalog` null: a catalog of its own (tests, tools).
    explicit X11Workspace(const char* display = nullptr, Worker* worker = nullptr,
                          std::shared_ptr<AppCatalog> catalog = nullptr);
    // The same grouping and launcher over another window reader (a Wayland compositor's list),
    // with the window server that knows its ids.
    X11Workspace(std::unique_ptr<ClientWindows> reader, Worker* worker, std::shared_ptr<WindowServer> windowServer,
                 std::shared_ptr<AppCatalog> catalog = nullptr);

    std::shared_ptr<WindowServer> windowServer() override { return windowServer_; }

private:
    std::shared_ptr<WindowServer> windowServer_;
};

} // namespace tabulo
