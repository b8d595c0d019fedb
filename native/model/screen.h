// A screen in model coordinates, as the platform reports it and the strip places itself on it.
#pragma once

#include "native/model/geometry.h"

namespace tabulo {

struct ScreenInfo {
    Rect frame;
    Rect visibleFrame; // the frame less the menu bar and docks
    double topSafeAreaInset = 0; // > 0 on a screen with a camera housing; none here
    bool operator==(const ScreenInfo&) const = default;
};

} // namespace tabulo
