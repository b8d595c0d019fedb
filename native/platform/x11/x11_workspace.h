// The desktop workspace over the X11 window reader, with this desktop's launcher.
#pragma once

#include "native/platform/desktop_workspace.h"

namespace tabulo {

class X11Workspace final : public DesktopWorkspace {
    Q_OBJECT
public:
    // `display` null means $DISPLAY (Qt's connection when Qt runs on it); without a display the
    // list stays empty.
    explicit X11Workspace(const char* display = nullptr, Worker* worker = nullptr);
};

} // namespace tabulo
