// Placeholder Dock flows.
#include "host/desktop.h"

namespace host {

void Desktop::setDockHidden(bool, bool) {}
void Desktop::toggleDock() {}
void Desktop::importDock() {}
bool Desktop::handleDockReaction(const NativeEvent&) { return false; }

} // namespace host
