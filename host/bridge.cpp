// Placeholder bridge.
#include "host/bridge.h"
