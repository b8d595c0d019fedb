// The menu-bar entry scan: runs on the worker, one at a time, and keeps what it found per application.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "native/controller/extras_rules.h"
#include "native/model/desktop_state.h"

namespace tabulo {

struct ControllerPlatform;

// What a scan looks at, read when it starts.
struct ScanRequest {
    std::vector<RunningApp> running;
    std::vector<AppEntry> pinned;
    bool autoDedup = true;
    DesktopValue desktop; // which processes each application counts; null: its own number alone
};

class ExtrasScan {
public:
    // `request` gives the controller's current inputs; `found` runs after a scan's result changed the detections.
    ExtrasScan(const ControllerPlatform& platform, std::function<ScanRequest()> request, std::function<void()> found);

    // Starts a scan unless one runs; without trust, forgets every detection instead.
    void scan();
    // The inputs changed: what was found no longer holds, and a running scan's result is not taken.
    void invalidate();

    const Detections& detections() const { return detections_; }
    bool scanning() const { return scanning_; }

private:
    bool trusted() const;

    const ControllerPlatform& platform_;
    std::function<ScanRequest()> request_;
    std::function<void()> found_;
    Detections detections_;
    bool scanning_ = false;
    int64_t epoch_ = 0;
    // Late completions hold this weakly to learn whether the scan's owner still exists.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace tabulo
