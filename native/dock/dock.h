// The Dock's hide settings, the keeper, Dock import and the installed-application scan.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "native/core/result.h"

namespace tabulo::dock {

// {"autohide": value|null, "autohide-delay": value|null}; never fails.
nlohmann::json dockRead();
bool dockIsHidden(const nlohmann::json& settings);
// Writes both keys, saves, restarts the Dock; the value is the settings read back afterwards.
Result<nlohmann::json> dockWrite(const nlohmann::json& settings);

// The keeper. `dockError` is the controller's field; `emitError` queues an "error" event.
void maintainDock(bool dockPersistent, bool qaMode, std::string& dockError,
                  const std::function<void(const std::string&)>& emitError);

// {"apps": [...], "skipped": [...], "sourceCount": n, "readable": bool}; never fails.
nlohmann::json dockImport();
// List of app objects; never fails.
nlohmann::json installedApps();

} // namespace tabulo::dock
