// A rounded rectangle as a region, for window and view masks that need no compositing manager.
#pragma once

#include <QPainterPath>
#include <QRegion>

namespace tabulo {

inline QRegion roundedRegion(const QRect& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect), radius, radius);
    return QRegion(path.toFillPolygon().toPolygon());
}

} // namespace tabulo
