// Application lookup by identifier: the desktop-entry folders, then the application folders.
#include "native/dock/app_locator.h"

#include "native/dock/app_scan.h"
#include "native/platform/desktop_files.h"

namespace tabulo::dock {

RootsAppLocator::RootsAppLocator(std::vector<std::string> roots)
    : roots_(std::move(roots))
{
}

std::optional<std::string> RootsAppLocator::locate(const std::string& identifier)
{
    if (!index_) {
        index_.emplace();
        enumerateApplications(roots_, [this](const FoundApp& app) {
            // A concealed entry still claims its id, hiding the same id in later folders.
            index_->emplace(app.identifier, app.concealed ? std::string() : app.path);
        });
    }
    auto found = index_->find(identifier);
    if (found == index_->end() || found->second.empty())
        return std::nullopt;
    return found->second;
}

SystemAppLocator::SystemAppLocator(std::vector<std::string> folders)
    : folders_(std::move(folders))
{
}

std::optional<std::string> SystemAppLocator::locate(const std::string& identifier)
{
    if (identifier.empty())
        return std::nullopt;
    if (identifier.find('/') != std::string::npos)
        return folders_.locate(identifier);
    // One walk of the folders serves every lookup of this locator.
    if (!entries_)
        entries_ = desktopEntriesById(applicationFolders());
    if (auto found = entries_->find(identifier); found != entries_->end())
        return found->second;
    return folders_.locate(identifier);
}

} // namespace tabulo::dock
