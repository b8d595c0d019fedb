// Marking our own windows' type for the window manager.
#pragma once

class QWidget;

namespace tabulo {

// Sets _NET_WM_WINDOW_TYPE to DOCK (no decoration, no taskbar entry, on every desktop); no-op off X11.
void markAsDockWindow(QWidget* window);

} // namespace tabulo
