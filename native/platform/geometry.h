// Rectangles in model coordinates (points, origin at the primary screen's lower-left, y up) and the one conversion to Qt's.
#pragma once

#include <QRectF>

namespace tabulo {

struct ModelRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    bool operator==(const ModelRect&) const = default;
};

// `primaryHeight` is the height of the primary screen, whose top-left is Qt's origin.
inline ModelRect modelFromQt(const QRectF& r, double primaryHeight)
{
    return {r.x(), primaryHeight - r.y() - r.height(), r.width(), r.height()};
}

inline QRectF qtFromModel(const ModelRect& r, double primaryHeight)
{
    return {r.x, primaryHeight - r.y - r.height, r.width, r.height};
}

} // namespace tabulo
