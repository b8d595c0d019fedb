// No tray watcher is consulted yet, so the process is not trusted and detections stay empty.
#include "native/platform/accessibility.h"

namespace tabulo {

bool accessibilityTrusted(bool) { return false; }

} // namespace tabulo
