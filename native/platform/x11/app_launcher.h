// Starting an application from its desktop entry, bundle or executable.
#pragma once

#include <string>

#include "base/result.h"

namespace tabulo {

// Starts the application at `path` detached.
base::Result<> launchApplication(const std::string& path);

} // namespace tabulo
