// Application lookup by identifier: GIO's desktop-entry index, then the application folders.
#include "native/dock/app_locator.h"

#include "native/dock/app_scan.h"
#include "native/platform/gio_library.h"

namespace tabulo::dock {

RootsAppLocator::RootsAppLocator(std::vector<std::string> roots) : roots_(std::move(roots)) {}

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

SystemAppLocator::SystemAppLocator(std::vector<std::string> folders) : folders_(std::move(folders)) {}

std::optional<std::string> SystemAppLocator::locate(const std::string& identifier)
{
    if (identifier.empty())
        return std::nullopt;
    if (identifier.find('/') != std::string::npos)
        return folders_.locate(identifier);
    const gio::Library* gio = gio::library();
    if (GDesktopAppInfo* info = gio ? gio->desktop_app_info_new(identifier.c_str()) : nullptr) {
        std::optional<std::string> path;
        if (const char* file = gio->desktop_app_info_get_filename(info))
            path = file;
        gio->object_unref(info);
        if (path)
            return path;
    }
    return folders_.locate(identifier);
}

} // namespace tabulo::dock
