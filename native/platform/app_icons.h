// The one icon lookup for applications: the strip, its menus and the settings window all use it.
#pragma once

#include <string>

#include <QIcon>

namespace tabulo {

// The icon the desktop entry at `path` names (through the icon theme, or a file it names);
// otherwise the theme's generic application icon, or a drawn one. Never null.
QIcon applicationIcon(const std::string& path);
// Qt keeps what each icon name was found as: after the installed applications changed (a new
// icon, another theme) they are looked up again.
void forgetThemeLookups();
// Outside a desktop session Qt knows no theme beyond hicolor, where few applications have icons:
// names a fuller fallback theme. Call before the first theme lookup.
void prepareIconTheme();

} // namespace tabulo
