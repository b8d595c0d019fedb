// The product's names, version and mark.
#pragma once

#include "base/i18n.h"
#include <optional>
#include <string_view>
#include <vector>

#include <QColor>
#include <QIcon>
#include <QRectF>

#include "native/model/geometry.h"

class QPainter;

namespace tabulo {

// One rounded rectangle of the mark, in the caller's model coordinates (y up).
struct MarkShape {
    Rect rect;
    double radius = 0;
    bool accent = false; // filled with the accent colour when one is given
};

struct Brand {
    static constexpr std::string_view name = QT_TRANSLATE_NOOP("Tolvane", "砚舟");
    static constexpr std::string_view englishName = "Tolvane";
    static constexpr std::string_view version = "0.2.2";

    // The mark's shapes in fill order, on a 24-unit grid centred in rect (y up).
    static std::vector<MarkShape> markShapes(const Rect& rect);

    // Fills the mark into rect, given in the painter's own (y-down) coordinates.
    static void drawMark(QPainter& painter, const QRectF& rect, const QColor& ink,
                         const std::optional<QColor>& accent = std::nullopt);

    // An 18-point black mark, marked as a mask so menus and bars tint it.
    static QIcon menuImage();

    // The application's own icon: the application's window icon if one is set, else the mark's.
    static QIcon icon();
    // The application icon drawn from the mark at side x side pixels.
    static QImage appIconImage(int side);
};

} // namespace tabulo
