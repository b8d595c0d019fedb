// The installed-application scan: every application beneath the roots, in the Finder's order.
#include <algorithm>
#include <set>

#include <QCollator>

#include "native/dock/app_locator.h"
#include "native/dock/applications.h"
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

nlohmann::json installedApps(const AppIndex& index, AppLocator& locator, const std::string& locale)
{
    // Folders in order, and in each its desktop entries before its application folders: the
    // first application found for an identifier wins.
    std::set<std::string> seen;
    std::vector<nlohmann::json> apps;
    int folders = 0;
    for (const DesktopEntryFacts& entry : index.entries())
        folders = std::max(folders, entry.folder + 1);
    for (const BundleFacts& bundle : index.bundles())
        folders = std::max(folders, bundle.folder + 1);
    for (int folder = 0; folder < folders; ++folder) {
        for (const DesktopEntryFacts& entry : index.entries()) {
            // An entry asking not to be offered still claims its identifier.
            if (entry.folder != folder || !seen.insert(entry.id).second || entry.noDisplay || entry.name.empty())
                continue;
            apps.push_back(appObject(entry.id, entry.name, entry.path, "auto"));
        }
        for (const BundleFacts& bundle : index.bundles())
            if (bundle.folder == folder && seen.insert(bundle.id).second)
                apps.push_back(appObject(bundle.id, bundle.name, bundle.path, "auto"));
    }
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

nlohmann::json installedApps(const std::vector<std::string>& roots, AppLocator& locator, const std::string& locale)
{
    AppCatalog::Reading reading = readApplicationFolders(roots);
    const AppIndex index(std::move(reading.entries), std::move(reading.bundles), 1);
    return installedApps(index, locator, locale);
}

nlohmann::json installedApps(std::shared_ptr<const AppIndex> applications)
{
    if (!applications)
        return nlohmann::json::array();
    if (!applications->installed().is_null())
        return applications->installed();
    IndexAppLocator locator(applications);
    return installedApps(*applications, locator);
}

} // namespace tabulo::dock
