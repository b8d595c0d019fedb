// Starting an application from its desktop entry, bundle or executable; desktop entries by id.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"

namespace tabulo {

// Starts the application at `path` detached, with `files` (local paths) where its Exec takes them:
// one process per file for %f and %u, one for all of them for %F and %U.
base::Result<> launchApplication(const std::string& path, const std::vector<std::string>& files = {});
// The desktop entry registered under `identifier`; empty when none is.
std::string desktopEntryPath(const std::string& identifier);

} // namespace tabulo
