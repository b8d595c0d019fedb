// Dock import: the applications pinned in the Dock, as app objects in Dock order.
#include "base/i18n.h"
#include "base/utf8.h"
#include <set>

#include "native/dock/app_files.h"
#include "native/dock/app_locator.h"
#include "native/dock/app_scan.h"
#include "native/dock/applications.h"
#include "native/dock/dock.h"
#include "native/dock/dock_location.h"
#include "native/dock/dock_source.h"
#include "native/dock/launcher_import.h"
#include "native/dock/preference_domain.h"

namespace tabulo::dock {

namespace {

// Turns the Dock's pinned items into app objects and reports the ones it could not use. The
// overload taking an index opens the dock source and branches: a source with launchers goes to
// launcherImport, otherwise the "persistent-apps" array is walked here. An item is appended to
// apps, noted in skipped, or dropped as a duplicate through seen. That set then reaches
// importAnswer, which uses it to decide whether Finder goes in front.
constexpr const char* finderIdentifier = "com.apple.finder";
constexpr const char* notAnApp = QT_TRANSLATE_NOOP("Tolvane", "非应用条目");

// The type must match exactly, so a null or a number under the key counts as absent. The pointer
// refers into object and lasts only as long as that object does.
const nlohmann::json* member(const nlohmann::json& object, const char* key, nlohmann::json::value_t type)
{
    if (!object.is_object())
        return nullptr;
    auto found = object.find(key);
    if (found == object.end() || found->type() != type)
        return nullptr;
    return &*found;
}

const nlohmann::json* textMember(const nlohmann::json& object, const char* key)
{
    return member(object, key, nlohmann::json::value_t::string);
}

const nlohmann::json* objectMember(const nlohmann::json& object, const char* key)
{
    return member(object, key, nlohmann::json::value_t::object);
}

} // namespace

nlohmann::json dockImport(PreferenceDomain& domain, AppLocator& locator)
{
    auto value = domain.copyValue("persistent-apps");
    // True for a stored value of whatever type: one that is not an array gives an empty list that
    // still counts as readable.
    const bool readable = value.has_value();
    const nlohmann::json items = value && value->is_array() ? *value : nlohmann::json::array();

    auto apps = nlohmann::json::array();
    auto skipped = nlohmann::json::array();
    std::set<std::string> seen;

    // An item of the wrong shape is skipped alone rather than costing the whole Dock.
    for (const auto& item : items) {
        const auto* tileType = textMember(item, "tile-type");
        const auto* tileData = objectMember(item, "tile-data");
        const auto* fileData = tileData ? objectMember(*tileData, "file-data") : nullptr;
        const auto* urlText = fileData ? textMember(*fileData, "_CFURLString") : nullptr;
        // A urlText implies that tileData was found, which the dereferences below rely on.
        if (!tileType || *tileType != "file-tile" || !urlText) {
            skipped.push_back(base::translated(notAnApp));
            continue;
        }
        const auto* labelText = textMember(*tileData, "file-label");
        const std::string label =
            labelText ? labelText->get<std::string>() : base::translated(QT_TRANSLATE_NOOP("Tolvane", "未知应用"));

        auto path = dockItemPath(urlText->get<std::string>());
        if (!path || lowercaseAscii(pathExtension(*path)) != "app") {
            skipped.push_back(label);
            continue;
        }
        const auto* recorded = textMember(*tileData, "bundle-identifier");
        std::string recordedIdentifier = recorded ? recorded->get<std::string>() : "";
        // An application that was moved is still found by its identifier. Paths here are bytes;
        // the locator's are texts.
        if (!fileExists(*path) && recorded)
            if (auto moved = locator.locate(recordedIdentifier))
                path = base::pathBytes(*moved);
        // Checked again because the identifier may be unknown, or the path the locator gave may be
        // gone too.
        if (!fileExists(*path)) {
            skipped.push_back(label + base::translated(QT_TRANSLATE_NOOP("Tolvane", "（已不存在）")));
            continue;
        }

        // The bundle's own identifier wins over the recorded one, and the path stands in when the
        // result is empty, so items without identifiers do not collapse into one.
        std::string identifier = bundleIdentifierAt(*path).value_or(recordedIdentifier);
        if (identifier.empty())
            identifier = *path;
        // A repeat is not listed as skipped: five items with one repeat and one skipped give three
        // apps here, while sourceCount stays 5.
        if (!seen.insert(identifier).second)
            continue;
        apps.push_back(
            {{"id", base::pathText(identifier)}, {"name", label}, {"path", base::pathText(*path)}, {"policy", "auto"}});
    }

    return importAnswer(std::move(apps), seen, locator, readable, std::move(skipped), items.size());
}

nlohmann::json dockImport(std::shared_ptr<const AppIndex> applications)
{
    DockSource dock = openDockSource();
    IndexAppLocator locator(std::move(applications));
    // A source without launchers has a domain to read. With no dock running, that domain returns
    // no value, and the answer is empty with readable false.
    if (dock.launchers)
        return launcherImport(*dock.launchers, locator, applicationRoots());
    return dockImport(*dock.domain, locator);
}

nlohmann::json importAnswer(nlohmann::json apps, const std::set<std::string>& seen, AppLocator& locator, bool readable,
                            nlohmann::json skipped, size_t sourceCount)
{
    // A pinned Finder keeps its place and its "auto" policy; only one added here comes first with
    // "always". If the locator finds none, the list stays as it is.
    if (!seen.contains(finderIdentifier))
        if (auto finder = locator.locate(finderIdentifier))
            apps.insert(
                apps.begin(),
                nlohmann::json {{"id", finderIdentifier}, {"name", "Finder"}, {"path", *finder}, {"policy", "always"}});

    return {{"apps", std::move(apps)},
            {"readable", readable},
            {"skipped", std::move(skipped)},
            {"sourceCount", sourceCount}};
}

} // namespace tabulo::dock
