// Starting an application from its desktop entry, bundle or executable.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"

namespace tabulo {

// Starts the application at `path` detached, with `files` (local paths) where its Exec takes them:
// one process per file for %f and %u, one for all of them for %F and %U.
base::Result<> launchApplication(const std::string& path, const std::vector<std::string>& files = {});

} // namespace tabulo
