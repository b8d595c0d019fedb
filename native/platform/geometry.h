// Screen rectangles in model coordinates and the conversion to and from Qt's top-left ones.
#pragma once

#include <QRectF>

#include "native/model/geometry.h"

namespace tabulo {

// One flip for the whole library. `primaryHeight` is the height of the container measured in: the
// primary screen (whose top-left is Qt's origin) for screen rectangles, a view's for its contents.
inline Rect modelFromQt(const QRectF& r, double primaryHeight)
{
    return flipped({r.x(), r.y(), r.width(), r.height()}, primaryHeight);
}

inline QRectF qtFromModel(const Rect& r, double primaryHeight)
{
    const Rect q = flipped(r, primaryHeight);
    return {q.x, q.y, q.width, q.height};
}

} // namespace tabulo
