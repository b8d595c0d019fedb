// The interfaces a Wayland compositor offers, read over a short connection of its own.
#pragma once

#include <string>
#include <vector>

namespace host {

// Empty when no compositor answers at WAYLAND_DISPLAY.
std::vector<std::string> compositorGlobals();

} // namespace host
