// Starting an application from its desktop entry, bundle or executable; desktop entries by id.
#pragma once

#include <string>

#include "base/result.h"

namespace tabulo {

// Starts the application at `path` detached.
base::Result<> launchApplication(const std::string& path);
// The desktop entry registered under `identifier`; empty when none is.
std::string desktopEntryPath(const std::string& identifier);

} // namespace tabulo
