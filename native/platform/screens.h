// The screens in model coordinates and the notice that their arrangement changed.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "native/model/screen.h"
#include "native/platform/geometry.h"

namespace tabulo {

class Screens {
public:
    virtual ~Screens() = default;
    // In the system's order; the primary screen first.
    virtual std::vector<ScreenInfo> screens() const = 0;
    // The screen with the keyboard focus, which here is the primary one.
    virtual std::optional<ScreenInfo> mainScreen() const = 0;
    // Height of the primary screen, for converting to and from Qt's coordinates.
    virtual double primaryHeight() const = 0;
    // Called once for every change of screens, geometry or work area.
    virtual void setObserver(std::function<void()> changed) = 0;
};

std::unique_ptr<Screens> makeQtScreens();

} // namespace tabulo
