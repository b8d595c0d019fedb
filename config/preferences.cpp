// Placeholder until the store lands.
#include "config/preferences.h"
