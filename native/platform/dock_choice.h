// Which dock this desktop runs, chosen once: the one whose settings "the Dock" means here.
#pragma once

#include "base/dock_hidden.h"
#include <optional>
#include <string>

namespace tabulo {

// None: no dock runs here; the property-list file only when TABULO_DOCK asks for it.
enum class DockKind { Plank, Gnome, PropertyList, None };

// Why hiding and import are unavailable on a desktop without a dock (tool tips, the Dock section).
using base::noDockNotice;

// "plank", "gnome", "plist" or "none"; nothing for anything else.
std::optional<DockKind> dockKindNamed(const std::string& name);
// Plank when it runs, else GNOME's dock in a GNOME session with its schema installed, else none.
DockKind pickDock(bool plankRuns, bool gnomeSession, bool gnomeDockInstalled);
// TABULO_DOCK when it names a dock; otherwise what this desktop runs, looked at on first use.
DockKind chosenDock();
// For the settings window: what the Dock switches act on.
std::string dockKindLabel(DockKind kind);

} // namespace tabulo
