// The mapped top-level windows of given processes, read from the X server within a deadline.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "native/platform/status_notifier_items.h"
#include "native/platform/x11/x11_requests.h"

namespace tabulo::x11 {

// Made on first use and again after the server went away. One thread: on the worker, its
// shared connection (`onWorker`); elsewhere a connection of its own.
class ProcessWindows {
public:
    explicit ProcessWindows(bool onWorker = false)
        : onWorker_(onWorker)
    {
    }
    ~ProcessWindows();
    ProcessWindows(const ProcessWindows&) = delete;
    ProcessWindows& operator=(const ProcessWindows&) = delete;

    // Windows that are children of the root (or of a window manager's frame there), viewable, with
    // a size, whose _NET_WM_PID is one of `processes` on this host. None when the server could not
    // be read in time.
    std::optional<std::vector<PanelWindow>> of(const std::vector<int32_t>& processes, Clock::time_point deadline);

private:
    bool connect();
    bool atoms(Clock::time_point deadline);
    std::optional<std::vector<xcb_window_t>> topLevel(Requests& r);

    const bool onWorker_;
    std::shared_ptr<WorkerConnection> shared_;
    EventSink events_;
    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    std::string host_;
    xcb_atom_t pid_ = 0, type_ = 0, dock_ = 0;
};

} // namespace tabulo::x11
