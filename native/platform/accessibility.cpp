// Trust here means a system tray can be read, the only source of applications' own status items.
#include "native/platform/accessibility.h"

#include "native/platform/tray_items.h"

namespace tabulo {

// There is no permission to ask for, so `prompt` changes nothing.
bool accessibilityTrusted(bool) { return makeTrayItems()->readable(); }

} // namespace tabulo
