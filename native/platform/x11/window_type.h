// Marking our own windows' type for the window manager.
#pragma once

#include <array>
#include <cstdint>

class QRect;
class QScreen;
class QWidget;

namespace tabulo {

// Sets _NET_WM_WINDOW_TYPE to DOCK (no decoration, no taskbar entry) and shows the window on
// every desktop; no-op off X11.
void markAsDockWindow(QWidget* window);

// Puts the window on every desktop (_NET_WM_DESKTOP 0xFFFFFFFF, _NET_WM_STATE_STICKY), before or
// after it is mapped; no-op off X11.
void showOnEveryDesktop(QWidget* window);

// The twelve values of _NET_WM_STRUT_PARTIAL that reserve, at the top of the root window, the
// band down to the bottom of a window at (x, y) of the given size, over the window's own width.
std::array<uint32_t, 12> topStrutPartial(int x, int y, int width, int height);

// A rectangle of Qt's logical coordinates on `screen` in the server's device pixels.
QRect deviceGeometry(const QRect& logical, const QScreen* screen);

// Reserves the band of a shown top-edge window so that maximised windows stay below it; no-op off X11.
void reserveTopBand(QWidget* window);

} // namespace tabulo
