// Application lookup by identifier among the applications beneath given folders.
#include "native/dock/app_locator.h"

#include "native/dock/applications.h"

namespace tabulo::dock {

RootsAppLocator::RootsAppLocator(std::vector<std::string> roots)
    : roots_(std::move(roots))
{
}

std::optional<std::string> RootsAppLocator::locate(const std::string& identifier)
{
    if (!index_) {
        AppCatalog::Reading reading = readApplicationFolders(roots_);
        index_ = std::make_shared<const AppIndex>(std::move(reading.entries), std::move(reading.bundles), 1);
    }
    return index_->locate(identifier);
}

} // namespace tabulo::dock
