// Which entries the strip shows: the candidates less those that yield to their application's own menu-bar entry.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "native/model/app_entry.h"
#include "native/model/running_app.h"

namespace tabulo {

struct VisibleRule {
    int32_t ownProcess = 0;
    bool showRunning = true;
    bool autoDedup = true;
};

struct StripEntries {
    std::vector<AppEntry> visible;
    std::vector<std::string> hidden; // ids, in candidate order
    bool operator==(const StripEntries&) const = default;
};

// The pinned entries, then the running ones when shown; a running entry hides with the policy
// "running", or with "auto" when deduplication is on, its detection is "present" and `trusted`
// says the detections can be believed. `trusted` is asked at most once, and only then.
StripEntries visibleEntries(const std::vector<AppEntry>& pinned, const std::vector<RunningApp>& running,
                            const std::map<std::string, std::string>& detections, const VisibleRule& rule,
                            const std::function<bool()>& trusted);

} // namespace tabulo
