// The menu-bar entry scan's rules, free of threads and of any display.
#include "native/controller/extras_rules.h"

#include <algorithm>

namespace tabulo {

// Turns the running applications into a list of processes to ask for tray items, then reduces the
// answers to one word per application key. scanCandidates builds the list; scanTrayItems walks it
// and hands each answer to detectionFor, which judges items through itemQualifies and
// insideMenuBarBand. Nothing is kept between calls. The key from appKey joins the two halves,
// since processes with the same key share one result.
std::string appKey(const RunningApp& app)
{
    return app.bundleIdentifier.empty() ? app.bundlePath : app.bundleIdentifier;
}

std::vector<ScanCandidate> scanCandidates(const std::vector<RunningApp>& running, const std::vector<AppEntry>& pinned,
                                          int32_t ownProcess, const ApplicationProcesses& processes)
{
    std::vector<ScanCandidate> out;
    for (const RunningApp& app : running) {
        if (app.processIdentifier == ownProcess)
            continue;
        // A background application only when the user pinned it, matched by identifier alone.
        const bool take = app.activationPolicy == ActivationPolicy::Regular
            || (!app.bundleIdentifier.empty() && std::any_of(pinned.begin(), pinned.end(), [&](const AppEntry& e) {
                              return e.id == app.bundleIdentifier;
                          }));
        if (!take)
            continue;
        out.push_back({app.processIdentifier, appKey(app)});
        // For process 10 listed with {10, 11, 0} this adds only 11: 10 already went in above, and
        // 0 is no usable process number.
        if (auto more = processes.find(app.processIdentifier); more != processes.end())
            for (int32_t process : more->second)
                if (process != app.processIdentifier && process != ownProcess && process > 0)
                    out.push_back({process, appKey(app)});
    }
    return out;
}

// An item straddling two bands fails, as no single band holds it. With no bands nothing is inside,
// so an application that has items ends as "unknown".
bool insideMenuBarBand(const Rect& rect, const std::vector<Rect>& bands)
{
    return std::any_of(bands.begin(), bands.end(), [&](const Rect& band) {
        return rect.minX() >= band.minX() && rect.maxX() <= band.maxX() && rect.minY() >= band.minY()
            && rect.maxY() <= band.maxY();
    });
}

bool itemQualifies(const TrayItem& item, int32_t processIdentifier, const std::vector<Rect>& bands)
{
    if (item.processIdentifier != processIdentifier || item.hidden || !item.pressable)
        return false;
    // Presence is tested before any value is read. Writing !(value > 0) also rejects NaN, which a
    // test for <= 0 would let through.
    if (!item.x || !item.y || !item.width || !item.height || !(*item.width > 0) || !(*item.height > 0))
        return false;
    return insideMenuBarBand({*item.x, *item.y, *item.width, *item.height}, bands);
}

std::string detectionFor(const std::vector<TrayItem>& items, int32_t processIdentifier, const std::vector<Rect>& bands)
{
    if (items.empty())
        return "absent";
    const bool any = std::any_of(items.begin(), items.end(),
                                 [&](const TrayItem& item) { return itemQualifies(item, processIdentifier, bands); });
    return any ? "present" : "unknown";
}

Detections scanTrayItems(const std::vector<ScanCandidate>& candidates, const std::vector<Rect>& bands, TrayItems& tray,
                         double timeout)
{
    Detections found;
    for (const ScanCandidate& candidate : candidates) {
        // Applications with neither identifier nor path would otherwise all share the empty key.
        if (candidate.key.empty())
            continue;
        std::optional<std::vector<TrayItem>> items = tray.items(candidate.processIdentifier, timeout);
        if (!items) {
            // Replaces even an earlier "present", so order counts: "present" then a failed read
            // ends as "unknown", the reverse as "present".
            found[candidate.key] = "unknown";
            continue;
        }
        std::string value = detectionFor(*items, candidate.processIdentifier, bands);
        // A new key starts as an empty string, so its first answer is stored.
        std::string& stored = found[candidate.key];
        if (stored != "present")
            stored = std::move(value);
    }
    return found;
}

} // namespace tabulo
