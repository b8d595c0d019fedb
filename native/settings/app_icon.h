// Icons for application rows, from the desktop entry behind a path.
#pragma once

#include <string>

#include <QIcon>
#include <QPixmap>

namespace tabulo {

// The icon a desktop entry names; a generic application icon when there is none. Not cached:
// the theme may change while the window is open.
QIcon appIconFor(const std::string& path);
// The icon at `size` points, scaled to fit with smooth interpolation (small icons are enlarged too).
QPixmap appIconPixmap(const std::string& path, int size, qreal devicePixelRatio);

} // namespace tabulo
