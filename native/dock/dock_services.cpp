// The Dock this desktop has: the property-list domain and the killall restart.
#include "native/dock/dock_services.h"

namespace tabulo::dock {

DockServices openSystemDock() { return {openDockDomain(), systemDockRestarter()}; }

} // namespace tabulo::dock
