// Strip geometry arithmetic.
#include "native/strip/strip_layout.h"

#include <algorithm>

namespace tabulo {

StripLayout::StripLayout(int64_t count, int64_t maximum, double height)
    : count_(count)
    , maximum_(maximum)
    , height_(height)
    , slot_(slotWidth)
{
}

int64_t StripLayout::capacity() const { return std::min(count_, maximum_); }

bool StripLayout::overflowing() const { return count_ > maximum_; }

double StripLayout::leading() const { return overflowing() ? controlWidth : 3; }

double StripLayout::width() const
{
    // Overflowing: both scroll controls; otherwise a 3-point margin and a 3-point gap.
    const double edges = overflowing() ? 2 * controlWidth : 6;
    return std::max(35.0, edges + static_cast<double>(capacity()) * slot_ + managerWidth);
}

Rect StripLayout::previous() const { return {0, 0, controlWidth, height_}; }

Rect StripLayout::next() const
{
    return {leading() + slot_ * static_cast<double>(capacity()), 0, controlWidth, height_};
}

// Placed from the right edge, so the 35-point floor keeps it at the end.
Rect StripLayout::manager() const { return {width() - managerWidth, 0, managerWidth, height_}; }

Rect StripLayout::app(int64_t i) const { return {leading() + slot_ * static_cast<double>(i), 0, slot_, height_}; }

Rect StripLayout::icon(int64_t i) const
{
    const Rect a = app(i);
    return {a.midX() - iconSide / 2, a.midY() - iconSide / 2, iconSide, iconSide};
}

Rect StripPlacement::frame(const Rect& screen, double menuBarHeight, double width, double height)
{
    const double band = height > menuBarHeight ? height : menuBarHeight;
    return {screen.midX() - width / 2, screen.maxY() - band / 2 - height / 2, width, height};
}

} // namespace tabulo
