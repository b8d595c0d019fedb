// One reading of the application folders: the catalog's desktop entries and the application folders among them.
#include "native/dock/applications.h"

#include "native/dock/app_scan.h"
#include "native/dock/dock.h"
#include "native/platform/desktop_files.h"

namespace tabulo::dock {

namespace {

// Turns application folders into one catalog reading: desktop entries first, then bundles, and on
// request the installed list made from both. readApplications() builds on
// readApplicationFolders(), and the catalog's callback chooses between them. Both locators forward
// lookups to an AppIndex: IndexLookup borrows one that must outlive it, while IndexAppLocator
// shares ownership.
class IndexLookup final : public AppLocator {
public:
    explicit IndexLookup(const AppIndex& index)
        : index_(index)
    {
    }
    std::optional<std::string> locate(const std::string& identifier) override { return index_.locate(identifier); }

private:
    const AppIndex& index_;
};

} // namespace

AppCatalog::Reading readApplicationFolders(const std::vector<std::string>& folders)
{
    AppCatalog::Reading reading = readDesktopEntryFolders(folders);
    enumerateBundles(
        folders,
        [&](const FoundApp& app, size_t root) {
            // The root's position is kept with the bundle: one found beneath the second folder
            // gets 1.
            reading.bundles.push_back({app.identifier, app.name, app.path, static_cast<int>(root)});
        },
        [&](const std::string& path) { reading.folders.push_back(path); });
    return reading;
}

AppCatalog::Reading readApplications(const std::vector<std::string>& folders)
{
    AppCatalog::Reading reading = readApplicationFolders(folders);
    // Sorting by name is most of the list's cost: it is made here, off the main thread.
    const AppIndex index(reading.entries, reading.bundles, 0);
    IndexLookup lookup(index);
    reading.installed = installedApps(index, lookup);
    return reading;
}

std::shared_ptr<AppCatalog> makeApplicationCatalog(Worker* worker, std::shared_ptr<std::atomic<bool>> listInstalled)
{
    // The flag is tested at each reading, so setting it later affects the next one. The lambda's
    // copy keeps it alive; a null pointer means no list.
    return makeAppCatalog(worker, [listInstalled](const std::vector<std::string>& folders) {
        return listInstalled && *listInstalled ? readApplications(folders) : readApplicationFolders(folders);
    });
}

IndexAppLocator::IndexAppLocator(std::shared_ptr<const AppIndex> index)
    : index_(std::move(index))
{
}

std::optional<std::string> IndexAppLocator::locate(const std::string& identifier)
{
    return index_ ? index_->locate(identifier) : std::nullopt;
}

} // namespace tabulo::dock
