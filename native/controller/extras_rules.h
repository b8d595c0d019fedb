// The menu-bar entry scan's rules: who is scanned, which item counts as visible, the value per application.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "native/model/app_entry.h"
#include "native/model/geometry.h"
#include "native/model/running_app.h"
#include "native/platform/tray_items.h"

namespace tabulo {

// Height of the band at the top of each screen in which an application's own item must lie.
inline constexpr double menuBarBandHeight = 42;
// What one application may cost a scan when its items do not answer.
inline constexpr double extrasReadTimeout = 0.12;

struct ScanCandidate {
    int32_t processIdentifier = 0;
    std::string key;
    bool operator==(const ScanCandidate&) const = default;
};

using Detections = std::map<std::string, std::string>;

// The app key: bundle identifier, else bundle path, else empty; the id an entry made from it gets.
std::string appKey(const RunningApp& app);

// The processes whose windows make up each application, by its process identifier, where it has
// more than that one.
using ApplicationProcesses = std::map<int32_t, std::vector<int32_t>>;

// In `running` order: regular applications and pinned background ones, never the own process.
// Each of an application's other `processes` follows it under the same key, so that an item
// owned by any process of the application counts for it.
std::vector<ScanCandidate> scanCandidates(const std::vector<RunningApp>& running, const std::vector<AppEntry>& pinned,
                                          int32_t ownProcess, const ApplicationProcesses& processes = {});

// `bands` are the top `menuBarBandHeight` points of each screen, measured from that screen's own
// top, in the items' coordinates: the root window's device pixels, y downwards (Screens::topBands).

// Wholly inside at least one band, edges included.
bool insideMenuBarBand(const Rect& rect, const std::vector<Rect>& bands);

// Owned by the process, not hidden, with a readable non-empty size, pressable and in a band.
bool itemQualifies(const TrayItem& item, int32_t processIdentifier, const std::vector<Rect>& bands);

// "present", "absent" or "unknown" for an application whose items could be read.
std::string detectionFor(const std::vector<TrayItem>& items, int32_t processIdentifier, const std::vector<Rect>& bands);

// The background part of a scan: each candidate with a key read once, at most `timeout` seconds each.
// Another process of the same application keeps an earlier "present"; a failed read does not.
Detections scanTrayItems(const std::vector<ScanCandidate>& candidates, const std::vector<Rect>& bands, TrayItems& tray,
                         double timeout = extrasReadTimeout);

} // namespace tabulo
