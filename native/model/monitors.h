// The monitors of the display and the one the strip sits on.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "native/model/geometry.h"

namespace tabulo {

// A monitor as the display server reports it: root-window coordinates, y downwards.
struct Monitor {
    Rect frame;
    bool primary = false;
    bool operator==(const Monitor&) const = default;
};

// Index of the strip's monitor: the primary one; without one, the topmost and then leftmost, so
// the same monitor is chosen at start and after any change. None without monitors.
std::optional<std::size_t> stripMonitor(const std::vector<Monitor>& monitors);

} // namespace tabulo
