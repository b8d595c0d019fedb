// Starting an application from its desktop entry, bundle or executable; desktop entries by id.
#pragma once

#include <string>

namespace tabulo {

// Starts the application at `path` detached; empty on success, otherwise the failure's description.
std::string launchApplication(const std::string& path);
// The desktop entry registered under `identifier`; empty when none is.
std::string desktopEntryPath(const std::string& identifier);

} // namespace tabulo
