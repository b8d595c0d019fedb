// The hover card's size, header and viewport, and the pixel size a window is captured at.
#pragma once

#include "native/model/geometry.h"

namespace tabulo {

struct PointSize {
    double width = 0;
    double height = 0;
    bool operator==(const PointSize&) const = default;
};

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

// Card geometry in points, origin at the card's lower-left corner, y up.
class PreviewLayout {
public:
    static constexpr double width = 336;
    static constexpr double footerY = 8;

    PreviewLayout(bool showsImage, PointSize windowSize)
        : showsImage_(showsImage)
        , windowSize_(windowSize)
    {
    }

    bool showsImage() const { return showsImage_; }
    PointSize windowSize() const { return windowSize_; }
    double previewHeight() const;
    PointSize size() const;
    Rect header() const;
    Rect viewport() const;

private:
    bool showsImage_;
    PointSize windowSize_;
};

struct WindowPreviewGeometry {
    // At most 1440 pixels on the longer side and never more than twice the point size; 1 x 1 for
    // sizes that are not positive and finite.
    static PixelSize pixelSize(PointSize size);
};

} // namespace tabulo
