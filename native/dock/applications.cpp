// One reading of the application folders: the catalog's desktop entries and the application folders among them.
#include "native/dock/applications.h"

#include "native/dock/app_scan.h"
#include "native/platform/desktop_files.h"

namespace tabulo::dock {

AppCatalog::Reading readApplications(const std::vector<std::string>& folders)
{
    AppCatalog::Reading reading = readDesktopEntryFolders(folders);
    enumerateBundles(
        folders,
        [&](const FoundApp& app, size_t root) {
            reading.bundles.push_back({app.identifier, app.name, app.path, static_cast<int>(root)});
        },
        [&](const std::string& path) { reading.folders.push_back(path); });
    return reading;
}

std::shared_ptr<AppCatalog> makeApplicationCatalog(Worker* worker) { return makeAppCatalog(worker, readApplications); }

IndexAppLocator::IndexAppLocator(std::shared_ptr<const AppIndex> index)
    : index_(std::move(index))
{
}

std::optional<std::string> IndexAppLocator::locate(const std::string& identifier)
{
    return index_ ? index_->locate(identifier) : std::nullopt;
}

} // namespace tabulo::dock
