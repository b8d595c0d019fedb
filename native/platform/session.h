// Which realisation of the desktop runs: X11, or the compositor's panels and window list on Wayland.
#pragma once

namespace tabulo {

// Decided once, on first use, by the rule the host applied before Qt started: TABULO_SESSION,
// WAYLAND_DISPLAY and what the compositor offers.
bool waylandSession();

} // namespace tabulo
