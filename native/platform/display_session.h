// Whether this process runs in a Wayland session, for what the windows say about it.
#pragma once

namespace tabulo {

// TABULO_SESSION=wayland|x11 decides; otherwise a Wayland display without an X server beside it,
// or Qt running on its Wayland platform.
bool waylandSession();

} // namespace tabulo
