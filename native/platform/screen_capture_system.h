// The system services behind the screen-recording permission: preflight, request, settings link, probe query.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"

namespace tabulo {

class ScreenCaptureSystem {
public:
    using QueryDone = std::function<void(base::Result<> listed)>;

    virtual ~ScreenCaptureSystem() = default;

    // The system's own answer, which may lag behind what this process can actually do.
    virtual bool preflight() = 0;
    virtual void requestAccess() = 0;
    virtual void openSettingsLink(const std::string& url) = 0;
    // Asks for the shareable windows; `done` runs later, on the main thread, exactly once.
    virtual void queryShareableContent(QueryDone done) = 0;
};

// X11 lets every client read windows: preflight answers yes and the query reads the window list.
std::unique_ptr<ScreenCaptureSystem> makeX11ScreenCaptureSystem();

} // namespace tabulo
