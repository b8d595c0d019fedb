// The display's monitors as the server lists them (RandR), with the primary one marked.
#pragma once

#include <vector>

#include "native/model/monitors.h"

namespace tabulo {

// In device pixels of the root window; empty off X11 or where the server lists no monitors.
std::vector<Monitor> x11Monitors();

} // namespace tabulo
