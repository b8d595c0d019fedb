// Placeholder Dock access until the property-list realisation lands.
#include "native/dock/app_entry.h"
#include "native/dock/dock.h"

namespace tabulo {

// Answers the Dock calls with fixed values and touches no settings: reads give nulls, writes fail
// and lists are empty. Of the AppEntry conversions, toJson and fromRunning carry real data, while
// fromDictionary yields nothing for any input.
nlohmann::json AppEntry::toJson() const
{
    return {{"id", id}, {"name", name}, {"path", path}, {"policy", policy}};
}
std::optional<AppEntry> AppEntry::fromDictionary(const nlohmann::json&) { return std::nullopt; }
AppEntry AppEntry::fromRunning(const RunningApp& app)
{
    return {app.bundleIdentifier, app.localizedName, app.bundlePath, "auto"};
}

namespace dock {
nlohmann::json dockRead() { return {{"autohide", nullptr}, {"autohide-delay", nullptr}}; }
bool dockIsHidden(const nlohmann::json&) { return false; }
Result<nlohmann::json> dockWrite(const nlohmann::json&) { return fail(2, "无法保存 Dock 设置"); }
void maintainDock(bool, bool, std::string&, const std::function<void(const std::string&)>&) {}
// With readable false, a caller can tell this empty answer from a Dock that was read and has
// nothing pinned.
nlohmann::json dockImport()
{
    return {{"apps", nlohmann::json::array()}, {"skipped", nlohmann::json::array()}, {"sourceCount", 0}, {"readable", false}};
}
nlohmann::json installedApps() { return nlohmann::json::array(); }
} // namespace dock

} // namespace tabulo
