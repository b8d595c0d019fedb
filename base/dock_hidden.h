// When the Dock counts as hidden: auto-hide on, with a delay so long that it never shows.
#pragma once

#include <nlohmann/json.hpp>

namespace base {

// "autohide-delay" of the hidden state: ten years, so the Dock never pops up.
inline constexpr double dockHiddenDelay = 315360000.0;

// {"autohide": true, "autohide-delay": dockHiddenDelay}; anything else is not hidden.
bool dockIsHidden(const nlohmann::json& settings);

} // namespace base
