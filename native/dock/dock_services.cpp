// The Dock this desktop runs (Plank, GNOME's dock or the property-list file) and its restart.
#include "native/dock/dock_services.h"

#include "native/dock/dock_source.h"

namespace tabulo::dock {

DockServices openSystemDock()
{
    DockSource source = openDockSource();
    return {std::move(source.domain), std::move(source.restarter)};
}

} // namespace tabulo::dock
