// Applications' launcher-entry updates (counts, progress, urgency) and the leaving of their senders.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "native/model/launcher_entry.h"

namespace tabulo {

class LauncherEntrySource {
public:
    virtual ~LauncherEntrySource() = default;
    // `update` runs for each decodable update with its sender's unique bus name; `gone` once when a
    // sender that sent one leaves the bus. Both on the main thread; null stops the calls.
    virtual void setObserver(std::function<void(const std::string& sender, const LauncherUpdate& update)> update,
                             std::function<void(const std::string& sender)> gone) = 0;
};

// The session bus: listens for com.canonical.Unity.LauncherEntry.Update on every path, and takes the
// name com.canonical.Unity unless another program has it (then only listens). Null without a bus.
std::unique_ptr<LauncherEntrySource> makeLauncherEntrySource();

} // namespace tabulo
