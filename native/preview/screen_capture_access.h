// Screen-recording permission state: granted, its status text, the last capture error and the probe.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "native/platform/screen_capture_system.h"

namespace tabulo {

// What is known about the permission, held by the library's entry point; main thread only.
class ScreenCaptureAccess {
public:
    static constexpr const char* settingsLink =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture";

    explicit ScreenCaptureAccess(std::unique_ptr<ScreenCaptureSystem> system);

    // The system says yes, or this process has seen a query or capture succeed.
    bool granted() const;
    // "已生效" or "当前进程未生效".
    std::string status() const;

    bool confirmedByCapture() const;
    void setConfirmedByCapture(bool confirmed);
    bool checking() const;
    std::string lastError() const;
    void setLastError(std::string error);

    // Asks the system for permission when it has none, then opens the settings pane.
    void request();
    // Reports once whether access works now: later on the main thread, or at once (with
    // `granted`) while another probe is in flight.
    void probe(std::function<void(bool granted)> done);
    void retry(std::function<void(bool granted)> done) { probe(std::move(done)); }

private:
    std::unique_ptr<ScreenCaptureSystem> system_;
    // Shared with an in-flight query so a late answer never touches a destroyed holder.
    struct State {
        bool confirmedByCapture = false;
        bool checking = false;
        std::string lastError;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace tabulo
