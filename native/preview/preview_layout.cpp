// Card geometry and capture resolution: pure arithmetic, no windowing system.
#include "native/preview/preview_layout.h"

#include <algorithm>
#include <cmath>

namespace tabulo {

double PreviewLayout::previewHeight() const
{
    if (!showsImage_)
        return 72;
    const double w = windowSize_.width;
    const double h = windowSize_.height;
    const double aspect = h >= 1 ? w / h : w;
    const double tall = 316 / std::max(aspect, 0.1);
    // NaN would slip through min/max unchanged; a degenerate window gets the tallest area.
    if (std::isnan(tall))
        return 202;
    return std::min(std::max(tall, 132.0), 202.0);
}

PointSize PreviewLayout::size() const { return {width, previewHeight() + (showsImage_ ? 82 : 90)}; }

Rect PreviewLayout::header() const { return {10, size().height - 44, 316, 34}; }

Rect PreviewLayout::viewport() const { return {10, showsImage_ ? 34.0 : 46.0, 316, previewHeight()}; }

PixelSize WindowPreviewGeometry::pixelSize(PointSize size)
{
    const double w = size.width;
    const double h = size.height;
    if (!std::isfinite(w) || w <= 0 || !std::isfinite(h) || h <= 0)
        return {1, 1};
    const double s = std::min(1440 / std::max(w, h), 2.0);
    // Both products stay within 1440, so the conversion cannot overflow; std::round takes halves away from zero.
    const auto side = [s](double v) { return std::max(static_cast<int>(std::round(v * s)), 1); };
    return {side(w), side(h)};
}

} // namespace tabulo
