// The screens in model coordinates and the notice that their arrangement changed.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "native/model/screen.h"
#include "native/platform/geometry.h"

class QScreen;

namespace tabulo {

class Screens {
public:
    virtual ~Screens() = default;
    // In the system's order; the strip's screen (stripScreen) first.
    virtual std::vector<ScreenInfo> screens() const = 0;
    // The screen with the keyboard focus, which here is the strip's one.
    virtual std::optional<ScreenInfo> mainScreen() const = 0;
    // Height of the primary screen, for converting to and from Qt's coordinates.
    virtual double primaryHeight() const = 0;
    // The top `height` points of each screen in the root window's device pixels, y downwards:
    // where the server's own positions (tray icons) are compared.
    virtual std::vector<Rect> topBands(double height) const
    {
        std::vector<Rect> out;
        for (const ScreenInfo& s : screens()) {
            const Rect top = flipped(s.frame, primaryHeight());
            out.push_back({top.x, top.y, top.width, height});
        }
        return out;
    }
    // Called once for every change of screens, geometry or work area.
    virtual void setObserver(std::function<void()> changed) = 0;
};

std::unique_ptr<Screens> makeQtScreens();

// The screen the strip goes on (stripMonitor's rule): the primary monitor, else the top-left one.
QScreen* stripScreen();

} // namespace tabulo
