// Trust here means applications' own status items can be read: a system tray, or a StatusNotifierWatcher with its
// host's panel.
#include "native/platform/accessibility.h"

#include "native/platform/tray_items.h"

namespace tabulo {

// There is no permission to ask for, so `prompt` changes nothing.
bool accessibilityTrusted(bool) { return makeTrayItems()->readable(); }

} // namespace tabulo
