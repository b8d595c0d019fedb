// Whether the display blends translucent windows with what is behind them.
#pragma once

namespace tabulo {

// Whether a compositing manager runs on the first screen: only then do translucent pixels blend
// with what is behind them instead of showing black. False off X11.
bool compositingManagerRunning();

} // namespace tabulo
