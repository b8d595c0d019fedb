// The installed-application scan: every application beneath the roots, in the Finder's order.
#include <algorithm>
#include <set>

#include <QCollator>

#include "native/dock/app_locator.h"
#include "native/dock/app_scan.h"
#include "native/dock/dock.h"
#include "native/dock/finder_order.h"

namespace tabulo::dock {

namespace {

constexpr const char* finderIdentifier = "com.apple.finder";

nlohmann::json appObject(const std::string& id, const std::string& name, const std::string& path, const char* policy)
{
    return {{"id", id}, {"name", name}, {"path", path}, {"policy", policy}};
}

std::string nameOf(const nlohmann::json& app)
{
    auto name = app.find("name");
    return name != app.end() && name->is_string() ? name->get<std::string>() : std::string();
}

} // namespace

nlohmann::json installedApps(const std::vector<std::string>& roots, AppLocator& locator, const std::string& locale,
                             const std::function<void(const std::string&)>& dependsOn)
{
    std::set<std::string> seen;
    std::vector<nlohmann::json> apps;
    enumerateApplications(
        roots,
        [&](const FoundApp& app) {
            if (!seen.insert(app.identifier).second || app.concealed)
                return;
            apps.push_back(appObject(app.identifier, app.name, app.path, "auto"));
        },
        dependsOn);
    if (!seen.contains(finderIdentifier))
        if (auto finder = locator.locate(finderIdentifier))
            apps.push_back(appObject(finderIdentifier, "Finder", *finder, "always"));

    // Sort keys made once per name; equal names keep the order they were found in.
    const FinderOrder order(locale);
    std::vector<std::pair<QCollatorSortKey, size_t>> keys;
    keys.reserve(apps.size());
    for (size_t i = 0; i < apps.size(); ++i)
        keys.emplace_back(order.collator().sortKey(QString::fromStdString(nameOf(apps[i]))), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
    auto sorted = nlohmann::json::array();
    for (const auto& key : keys)
        sorted.push_back(std::move(apps[key.second]));
    return sorted;
}

nlohmann::json installedApps()
{
    // The walk already covers the folders, so only the desktop's own index can add Finder.
    SystemAppLocator locator({});
    return installedApps(applicationRoots(), locator);
}

} // namespace tabulo::dock
