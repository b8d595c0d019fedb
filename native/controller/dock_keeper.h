// The Dock keeper: while persistent hiding is on, holds the Dock hidden, reading and writing it on the worker.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "native/controller/event_sink.h"

namespace tabulo {

struct ControllerPlatform;
namespace dock {
struct DockServices;
}

class DockKeeper {
public:
    DockKeeper(const ControllerPlatform& platform, EventSink emit);
    ~DockKeeper();

    // The acceptance run never writes the Dock.
    void setQaMode(bool qaMode) { qaMode_ = qaMode; }
    void setPersistent(bool persistent);
    bool persistent() const { return persistent_; }
    // One pass: the Dock is read on the worker and written there when it shows; one pass at a time.
    void maintain();
    // Answers of passes still on the worker are dropped.
    void stop();

    // The last failure's text; empty once a pass succeeds.
    const std::string& error() const { return error_; }
    // "未开启", "正在校准", "已隐藏 · 自动保持" or the acceptance run's text, from the last answer.
    std::string status() const;

private:
    struct Outcome;
    void finish(const Outcome& outcome);

    const ControllerPlatform& platform_;
    EventSink emit_;
    bool qaMode_ = false;
    bool persistent_ = false;
    std::string error_;
    // Opened on first need and kept: the Dock's source is chosen once per process.
    std::shared_ptr<dock::DockServices> services_;
    bool inFlight_ = false;
    uint64_t epoch_ = 0;
    // What the last pass found or left; unknown counts as not yet hidden.
    bool hidden_ = false;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace tabulo
