// The running program's own file, as both the shell and the bridge need it.
#pragma once

#include <string>

#include "base/result.h"

namespace host {

// The absolute path of the running executable, links resolved.
base::Result<std::string> runningExecutable();

} // namespace host
