// Comparing strip states, so that an unchanged one costs the strip nothing.
#include "native/strip/strip_state.h"

#include <algorithm>

namespace tabulo {

bool StripState::drawsLike(const StripState& other) const
{
    const auto sameItem = [](const StripItem& a, const StripItem& b) {
        return a.entry == b.entry && a.icon.cacheKey() == b.icon.cacheKey() && a.running == b.running
            && a.active == b.active && a.badge == b.badge && a.windowAttention == b.windowAttention;
    };
    return maxIcons == other.maxIcons && centered == other.centered && inCenterPanel == other.inCenterPanel
        && statusBarThickness == other.statusBarThickness
        && std::equal(items.begin(), items.end(), other.items.begin(), other.items.end(), sameItem);
}

} // namespace tabulo
