// The Dock's hide settings, the keeper, Dock import and the installed-application scan.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "native/model/dock_hidden.h"
#include "native/model/result.h"

namespace tabulo {
class AppIndex;
}

namespace tabulo::dock {

class PreferenceDomain;
class DockRestarter;
class AppLocator;

inline constexpr double hiddenDelay = dockHiddenDelay;
using tabulo::dockIsHidden;

// {"autohide": value|null, "autohide-delay": value|null}; fails when the Dock's settings exist but
// cannot be read, so that nothing takes their values for "not set".
Result<nlohmann::json> dockRead();
// Writes both keys, saves, restarts the Dock; the value is the settings read back afterwards.
Result<nlohmann::json> dockWrite(const nlohmann::json& settings);

// The keeper. `dockError` is the controller's field; `emitError` queues an "error" event.
void maintainDock(bool dockPersistent, bool qaMode, std::string& dockError,
                  const std::function<void(const std::string&)>& emitError);

// {"apps": [...], "skipped": [...], "sourceCount": n, "readable": bool}; never fails. Applications
// are looked up in `applications`, one reading of the catalog.
nlohmann::json dockImport(std::shared_ptr<const AppIndex> applications);
// List of app objects, from one reading of the catalog; never fails.
nlohmann::json installedApps(std::shared_ptr<const AppIndex> applications);

// The same operations on given services (the ones above use the current user's Dock domain,
// the real Dock restart, this machine's application folders and application lookup).
Result<nlohmann::json> dockRead(PreferenceDomain& domain);
Result<nlohmann::json> dockWrite(const nlohmann::json& settings, PreferenceDomain& domain, DockRestarter& restarter);
void maintainDock(bool dockPersistent, bool qaMode, std::string& dockError,
                  const std::function<void(const std::string&)>& emitError, PreferenceDomain& domain,
                  DockRestarter& restarter);
// The keeper's bookkeeping after a write: clears the error, or reports a new one once.
void keeperOutcome(const Result<nlohmann::json>& written, std::string& dockError,
                   const std::function<void(const std::string&)>& emitError);
nlohmann::json dockImport(PreferenceDomain& domain, AppLocator& locator);
// The applications of the index not marked NoDisplay or Hidden, folders in order, the first one
// found for an identifier winning, and Finder where `locator` knows it. Sorted in the user's locale
// unless `locale` names another ("fr_FR").
nlohmann::json installedApps(const AppIndex& index, AppLocator& locator, const std::string& locale = {});
// The same beneath `roots`, read as the catalog reads its folders.
nlohmann::json installedApps(const std::vector<std::string>& roots, AppLocator& locator,
                             const std::string& locale = {});

} // namespace tabulo::dock
