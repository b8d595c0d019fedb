// The catalog of installed applications as this desktop fills it: desktop entries and application
// folders, and lookups by identifier over one reading.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "native/dock/app_locator.h"
#include "native/platform/app_catalog.h"

namespace tabulo {
class Worker;
}

namespace tabulo::dock {

// The desktop entries (with the catalog's own reader) and the application folders beneath the
// folders, in XDG order.
AppCatalog::Reading readApplicationFolders(const std::vector<std::string>& folders);
// The same with the installed list made from them (as the catalog keeps it).
AppCatalog::Reading readApplications(const std::vector<std::string>& folders);

// This machine's catalog: the XDG application folders, read on `worker`, watched with inotify.
// Each reading makes the installed list too once `listInstalled` is set (sorting loads the
// collation data, which a program left in the menu bar never needs).
std::shared_ptr<AppCatalog> makeApplicationCatalog(Worker* worker,
                                                   std::shared_ptr<std::atomic<bool>> listInstalled = nullptr);

// Lookups by identifier in one reading of the catalog.
class IndexAppLocator final : public AppLocator {
public:
    explicit IndexAppLocator(std::shared_ptr<const AppIndex> index);
    std::optional<std::string> locate(const std::string& identifier) override;

private:
    std::shared_ptr<const AppIndex> index_;
};

} // namespace tabulo::dock
