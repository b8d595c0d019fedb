// When the Dock counts as hidden, as the library names the shared rule.
#pragma once

#include "base/dock_hidden.h"

namespace tabulo {

using base::dockHiddenDelay;
using base::dockIsHidden;

} // namespace tabulo
