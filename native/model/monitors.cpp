/*
 * Picks the monitor that carries the strip, as an index into the caller's list: the first one
 * flagged primary, else the one with the smallest corner.
 */
#include "native/model/monitors.h"

#include <algorithm>
#include <tuple>

namespace tabulo {

std::optional<std::size_t> stripMonitor(const std::vector<Monitor>& monitors)
{
    if (monitors.empty())
        return std::nullopt;
    const auto primary = std::find_if(monitors.begin(), monitors.end(), [](const Monitor& m) { return m.primary; });
    if (primary != monitors.end())
        return static_cast<std::size_t>(primary - monitors.begin());
    // Ties on the corner fall to the larger monitor, then to the list's order.
    const auto key = [](const Monitor& m) { return std::tuple(m.frame.y, m.frame.x, -m.frame.width * m.frame.height); };
    // Corners at (x 0, y 0) and (x 1920, y 0) tie on y, so the smaller x wins.
    const auto best = std::min_element(monitors.begin(), monitors.end(),
                                       [&](const Monitor& a, const Monitor& b) { return key(a) < key(b); });
    return static_cast<std::size_t>(best - monitors.begin());
}

} // namespace tabulo
