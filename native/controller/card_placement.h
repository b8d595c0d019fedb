// Where a hover card goes: centred under its icon, kept inside the visible frame.
#pragma once

#include <algorithm>
#include <optional>
#include <vector>

#include "native/platform/screens.h"

namespace tabulo {

// Values fixed when a card opens and reused for every later resize.
struct CardAnchor {
    Rect icon; // screen coordinates
    Rect bounds; // visible frame the card stays inside
    double topLine; // the card's top edge: 6 points below the icon
};

// The visible frame of the screen showing the icon, else of the main screen, else the icon itself.
inline CardAnchor cardAnchor(const Rect& icon, const std::vector<ScreenInfo>& screens,
                             const std::optional<ScreenInfo>& main)
{
    Rect bounds = icon;
    const auto holds = [&](const ScreenInfo& s) {
        return icon.midX() >= s.frame.minX() && icon.midX() < s.frame.maxX() && icon.midY() >= s.frame.minY()
            && icon.midY() <= s.frame.maxY();
    };
    if (auto it = std::find_if(screens.begin(), screens.end(), holds); it != screens.end())
        bounds = it->visibleFrame;
    else if (main)
        bounds = main->visibleFrame;
    return {icon, bounds, icon.minY() - 6};
}

// Centred under the icon, 8 points inside the bounds on both sides (the left wins when both
// cannot hold), and moved up when its bottom would come within 8 points of the bounds' bottom.
inline Rect cardFrame(const CardAnchor& a, double w, double h)
{
    const double x = std::max(a.bounds.minX() + 8, std::min(a.icon.midX() - w / 2, a.bounds.maxX() - w - 8));
    const double y = std::max(a.bounds.minY() + 8, a.topLine - h);
    return {x, y, w, h};
}

} // namespace tabulo
