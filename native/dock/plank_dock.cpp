// Plank's hide settings through GSettings, and its launcher files.
#include "native/dock/plank_dock.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <set>

#include "native/dock/dock.h"
#include "native/dock/dock_source.h"
#include "native/platform/desktop_files.h"
#include "native/platform/gsettings_keys.h"

namespace tabulo::dock {

namespace {

// Maps the generic dock preferences onto the GSettings keys of the enabled Plank docks, and lists
// those docks' launchers. Both classes start from plankDocks and open a settings object per dock
// by name. Reads merge the docks into one answer, while writes are collected by setValue and reach
// the docks only in synchronize, which converts the values first and then writes dock by dock.
constexpr const char* plankSchema = "net.launchpad.plank";
constexpr const char* dockSchema = "net.launchpad.plank.dock.settings";
constexpr const char* hideMode = "hide-mode";
constexpr const char* unhideDelay = "unhide-delay";
// unhide-delay is a 32-bit count of milliseconds: the hidden delay does not fit and is stored
// as the longest one, which reads back as the hidden delay.
constexpr double longestDelay = INT_MAX;

// The name becomes one segment of a settings path, so a slash would point at another path and an
// empty name would leave two slashes in a row.
bool usableDockName(const std::string& name) { return !name.empty() && name.find('/') == std::string::npos; }

// The docks share one schema and differ only by path: "dock1" opens
// "/net/launchpad/plank/docks/dock1/". Null for an unusable name, so callers test the handle.
SettingsHandle openDock(const std::string& name)
{
    if (!usableDockName(name))
        return nullptr;
    std::string path = "/net/launchpad/plank/docks/" + name + "/";
    return openSettings(dockSchema, path.c_str());
}

// Two kinds of nothing: a JSON null passes through as a value to write, while nullopt means the
// input has the wrong type and synchronize must fail.
std::optional<nlohmann::json> modeFor(const nlohmann::json& autohide)
{
    if (autohide.is_null())
        return nlohmann::json(nullptr);
    if (!autohide.is_boolean())
        return std::nullopt;
    return nlohmann::json(autohide.get<bool>() ? "auto" : "none");
}

// Null and nullopt mean the same as in modeFor. 0.25 seconds gives 250, and a negative delay gives
// 0.
std::optional<nlohmann::json> millisecondsFor(const nlohmann::json& seconds)
{
    if (seconds.is_null())
        return nlohmann::json(nullptr);
    // NaN would pass through the clamp and make the cast to int undefined; infinity is fine, since
    // it clamps to the longest delay.
    if (!seconds.is_number() || std::isnan(seconds.get<double>()))
        return std::nullopt;
    // Clamping comes before the cast, so the result fits an int.
    double ms = std::clamp(std::round(seconds.get<double>() * 1000.0), 0.0, longestDelay);
    return nlohmann::json(static_cast<int>(ms));
}

} // namespace

std::optional<std::vector<std::string>> plankDocks()
{
    SettingsHandle plank = openSettings(plankSchema);
    if (!plank)
        return std::nullopt;
    std::vector<std::string> docks;
    for (const auto& name : effectiveValue(plank.get(), "enabled-docks"))
        if (name.is_string() && usableDockName(name.get<std::string>()))
            docks.push_back(name.get<std::string>());
    return docks;
}

std::optional<nlohmann::json> PlankDomain::copyValue(const std::string& key)
{
    auto docks = plankDocks();
    // With no enabled dock there is nothing to merge; without this, "autohide" would come out true
    // for an empty list.
    if (!docks || docks->empty())
        return std::nullopt;
    if (key == sourceStateKey) {
        auto values = nlohmann::json::object();
        // User values rather than effective ones, so that a restore can tell a default from a
        // chosen value. A dock that cannot be opened is left out.
        for (const auto& name : *docks)
            if (SettingsHandle dock = openDock(name))
                values[name] = {{hideMode, userValue(dock.get(), hideMode)},
                                {unhideDelay, userValue(dock.get(), unhideDelay)}};
        return nlohmann::json {{"source", "plank"}, {"docks", values}};
    }
    if (key == "autohide") {
        // Hidden only when every dock is.
        bool all = true;
        for (const auto& name : *docks) {
            SettingsHandle dock = openDock(name);
            // A dock that cannot be opened counts as not hidden, and the handle is tested before
            // it is read.
            all = all && dock && effectiveValue(dock.get(), hideMode) == "auto";
        }
        return nlohmann::json(all);
    }
    if (key == "autohide-delay") {
        // The shortest delay speaks for all docks: 200 and 500 ms give 0.2 seconds. The hidden
        // delay therefore appears only when no dock with a readable delay has a shorter one.
        std::optional<double> shortest;
        for (const auto& name : *docks)
            if (SettingsHandle dock = openDock(name))
                if (auto ms = effectiveValue(dock.get(), unhideDelay); ms.is_number())
                    shortest = std::min(shortest.value_or(ms.get<double>()), ms.get<double>());
        if (!shortest)
            return std::nullopt;
        return nlohmann::json(*shortest >= longestDelay ? hiddenDelay : *shortest / 1000.0);
    }
    return std::nullopt;
}

// A later value for the same key replaces the earlier one; types are checked only in synchronize.
void PlankDomain::setValue(const std::string& key, const nlohmann::json& value) { pending_[key] = value; }

bool PlankDomain::synchronize()
{
    // The pending values are taken before anything can fail, so after a false result they must be
    // set again to be retried.
    auto pending = std::move(pending_);
    pending_.clear();
    if (pending.empty())
        return true;
    auto docks = plankDocks();
    if (!docks)
        return false;

    // Both values are converted before any dock is written, so a bad delay does not leave the hide
    // mode half applied.
    KeyWrites common;
    if (auto found = pending.find("autohide"); found != pending.end()) {
        auto mode = modeFor(found->second);
        if (!mode)
            return false;
        common[hideMode] = *mode;
    }
    if (auto found = pending.find("autohide-delay"); found != pending.end()) {
        auto ms = millisecondsFor(found->second);
        if (!ms)
            return false;
        common[unhideDelay] = *ms;
    }
    // Starts from the common values, which the saved state below then overrides key by key: with a
    // common delay of 300 and a saved one of 100, that dock gets 100.
    std::map<std::string, KeyWrites> perDock;
    for (const auto& name : *docks)
        perDock[name] = common;
    // A backup taken from Plank restores each dock's own values, defaults as defaults.
    if (auto found = pending.find(sourceStateKey);
        found != pending.end() && found->second.is_object() && found->second.value("source", "") == "plank") {
        const auto saved = found->second.find("docks");
        if (saved != found->second.end() && saved->is_object())
            for (const auto& [name, values] : saved->items()) {
                if (!values.is_object() || !usableDockName(name))
                    continue;
                // This may add a dock that is not enabled now; it receives only its saved values,
                // without the common ones.
                KeyWrites& writes = perDock[name];
                for (const char* key : {hideMode, unhideDelay})
                    if (values.contains(key))
                        writes[key] = values.at(key);
            }
    }
    bool ok = true;
    for (const auto& [name, writes] : perDock) {
        // Happens when only a source state is pending and it holds nothing for this dock; the dock
        // is then not even opened.
        if (writes.empty())
            continue;
        SettingsHandle dock = openDock(name);
        // ok stands last so that an earlier failure does not stop the remaining docks from being
        // written.
        ok = dock && writeKeys(dock.get(), writes) && ok;
    }
    return ok;
}

PlankLaunchers::PlankLaunchers(std::string configHome)
    : configHome_(std::move(configHome))
{
}

std::optional<std::vector<std::string>> PlankLaunchers::launchers()
{
    auto docks = plankDocks();
    if (!docks)
        return std::nullopt;
    std::vector<std::string> urls;
    for (const auto& name : *docks) {
        SettingsHandle dock = openDock(name);
        if (!dock)
            continue;
        const std::filesystem::path folder = std::filesystem::path(configHome_) / "plank" / name / "launchers";
        std::vector<std::string> files;
        // Removes repeats within "dock-items" and also keeps listed files out of the folder pass
        // below.
        std::set<std::string> listed;
        for (const auto& item : effectiveValue(dock.get(), "dock-items"))
            if (item.is_string() && listed.insert(item.get<std::string>()).second)
                files.push_back(item.get<std::string>());
        std::vector<std::string> unlisted;
        std::error_code error;
        // With the error code, a folder that cannot be opened gives an empty loop instead of an
        // exception.
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.path().extension() == ".dockitem" && !listed.contains(entry.path().filename().string()))
                unlisted.push_back(entry.path().filename().string());
        // Directory order is unspecified, so sorting keeps the result stable: items b, a and an
        // unlisted c give b, a, c.
        std::sort(unlisted.begin(), unlisted.end());
        files.insert(files.end(), unlisted.begin(), unlisted.end());

        for (const auto& file : files) {
            // An unreadable item still takes its place, and is reported as not an application.
            urls.push_back(keyFileText(folder / file, "PlankDockItemPreferences", "Launcher").value_or(""));
        }
    }
    return urls;
}

} // namespace tabulo::dock
