// Which dock this desktop runs, chosen once: the one whose settings "the Dock" means here.
#pragma once

#include <optional>
#include <string>

namespace tabulo {

enum class DockKind { Plank, Gnome, PropertyList };

// "plank", "gnome" or "plist"; nothing for anything else.
std::optional<DockKind> dockKindNamed(const std::string& name);
// Plank when it runs, else GNOME's dock in a GNOME session with its schema installed, else the
// property-list file.
DockKind pickDock(bool plankRuns, bool gnomeSession, bool gnomeDockInstalled);
// TABULO_DOCK when it names a dock; otherwise what this desktop runs, looked at on first use.
DockKind chosenDock();
// For the settings window: what the Dock switches act on.
std::string dockKindLabel(DockKind kind);

} // namespace tabulo
