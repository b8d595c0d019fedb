// Plain rectangles in points, origin lower-left, y up; the one place that flips them for Qt.
#pragma once

namespace tabulo {

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    constexpr double minX() const { return x; }
    constexpr double minY() const { return y; }
    constexpr double maxX() const { return x + width; }
    constexpr double maxY() const { return y + height; }
    constexpr double midX() const { return x + width / 2; }
    constexpr double midY() const { return y + height / 2; }

    // Shrinks by dx on the left and right and by dy at the bottom and top.
    constexpr Rect insetBy(double dx, double dy) const { return {x + dx, y + dy, width - 2 * dx, height - 2 * dy}; }
    constexpr Rect offsetBy(double dx, double dy) const { return {x + dx, y + dy, width, height}; }

    constexpr bool operator==(const Rect&) const = default;
};

// A rectangle measured from the bottom of a container of the given height, re-measured from
// its top (the same rectangle, y down). The conversion is its own inverse.
constexpr Rect flipped(const Rect& r, double containerHeight)
{
    return {r.x, containerHeight - r.y - r.height, r.width, r.height};
}

} // namespace tabulo
