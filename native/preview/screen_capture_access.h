// Screen-recording permission state: granted, its status text and the last capture error.
#pragma once

#include <functional>
#include <string>

namespace tabulo {

class ScreenCaptureAccess {
public:
    static ScreenCaptureAccess& shared();

    bool granted() const;
    std::string status() const;
    std::string lastError() const;
    void setLastError(std::string error);

    // Asks the system for permission.
    void request();
    // Probes again; `done(granted)` runs later on the main thread (at once when a probe is running).
    void retry(std::function<void(bool granted)> done);

private:
    bool granted_ = true;
    std::string lastError_;
};

} // namespace tabulo
