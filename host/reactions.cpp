// Placeholder reactions until the preference changes land.
#include "host/desktop.h"

namespace host {

void Desktop::mutate(const std::function<void(config::Preferences&)>&) {}
void Desktop::loadInstalled() {}
void Desktop::togglePin(const config::App&) {}
void Desktop::move(int, int) {}
bool Desktop::handleReaction(const NativeEvent&) { return false; }

} // namespace host
