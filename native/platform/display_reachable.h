// Whether the X display can be reached, asked before any application object exists.
#pragma once

namespace tabulo {

// True when $DISPLAY names a display that accepts a connection. Qt aborts the process when its
// platform plugin cannot reach the display; asking first lets a library draw offscreen instead.
bool x11DisplayReachable();

} // namespace tabulo
