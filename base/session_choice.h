// Which display server the strip runs on: decided once at start, by the host and the library alike.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace base {

enum class Session { X11, Wayland };

// The Wayland realisation needs a compositor that takes panels (layer surfaces) and lists other
// programs' windows; anything less runs the X11 one, through XWayland where that is all there is.
bool compositorTakesStrip(const std::vector<std::string>& globals);

// `forced` is TABULO_SESSION ("x11" or "wayland"; anything else counts as unset), `waylandDisplay`
// whether WAYLAND_DISPLAY names one, `globals` the interfaces the compositor offers (empty when
// none answered). Forcing Wayland without a compositor to talk to still runs X11.
Session chooseSession(const std::optional<std::string>& forced, bool waylandDisplay,
                      const std::vector<std::string>& globals);

} // namespace base
