// The strip to screen readers: a tool bar whose icons are push buttons with Press and ShowMenu.
#pragma once

#include <QString>

namespace tabulo {

struct StripItem;

// Installs the strip's accessibility factory once; call with the application object in place
// (installed before it, Qt's own widget factory answers first and the strip is an empty filler).
void installStripAccessibility();

// "正在运行，数量：3": what a screen reader says after the icon's name.
QString stripItemDescription(const StripItem& item);

} // namespace tabulo
