// Screen rectangles in model coordinates and the conversion to and from Qt's top-left ones.
#pragma once

#include <QRectF>

#include "native/model/geometry.h"

namespace tabulo {

// The strip's pure rectangle type serves the platform too, so there is one flip for the whole library.
using ModelRect = Rect;

// `primaryHeight` is the height of the primary screen, whose top-left is Qt's origin.
inline ModelRect modelFromQt(const QRectF& r, double primaryHeight)
{
    return flipped({r.x(), r.y(), r.width(), r.height()}, primaryHeight);
}

inline QRectF qtFromModel(const ModelRect& r, double primaryHeight)
{
    const Rect q = flipped(r, primaryHeight);
    return {q.x, q.y, q.width, q.height};
}

} // namespace tabulo
