// Drawing of the product mark and the icons made from it.
#include "native/strip/brand.h"

#include <algorithm>

#include <QGuiApplication>
#include <QIconEngine>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tabulo {

std::vector<MarkShape> Brand::markShapes(const Rect& rect)
{
    const double u = std::min(rect.width, rect.height) / 24;
    const double ox = rect.midX() - 12 * u;
    const double oy = rect.midY() - 12 * u;
    const auto unit = [&](double x, double y, double w, double h) {
        return Rect {ox + x * u, oy + y * u, w * u, h * u};
    };
    return {
        {unit(3, 18, 18, 2), 1 * u, true},
        {unit(3, 4, 4.8, 8), 1.4 * u, false},
        {unit(9.6, 4, 4.8, 11.5), 1.4 * u, true},
        {unit(16.2, 4, 4.8, 8), 1.4 * u, false},
    };
}

void Brand::drawMark(QPainter& painter, const QRectF& rect, const QColor& ink, const std::optional<QColor>& accent)
{
    // Shapes come out y-up from the rectangle's bottom edge; flip them into the painter's rect.
    const Rect model {rect.x(), 0, rect.width(), rect.height()};
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const MarkShape& shape : markShapes(model)) {
        const Rect r = flipped(shape.rect, rect.height());
        painter.setBrush(shape.accent && accent ? *accent : ink);
        painter.drawRoundedRect(QRectF(r.x, rect.y() + r.y, r.width, r.height), shape.radius, shape.radius);
    }
    painter.restore();
}

namespace {

// Draws the mark afresh at whatever size and scale the icon is asked for.
class MarkIconEngine : public QIconEngine {
public:
    explicit MarkIconEngine(bool appIcon)
        : appIcon_(appIcon)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        if (appIcon_) {
            paintAppIcon(*painter, QRectF(rect));
            return;
        }
        QColor ink = Qt::black;
        if (mode == QIcon::Disabled)
            ink.setAlphaF(0.35);
        Brand::drawMark(*painter, QRectF(rect), ink);
    }

    // size is in device pixels; QIcon sets the device pixel ratio afterwards.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new MarkIconEngine(appIcon_); }
    QString key() const override { return QStringLiteral("TabuloMark"); }

    static void paintAppIcon(QPainter& painter, const QRectF& rect)
    {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        // A rounded tile with a small margin, as desktop icon themes draw theirs.
        const double side = std::min(rect.width(), rect.height());
        const QRectF tile(rect.center().x() - side * 0.45, rect.center().y() - side * 0.45, side * 0.9, side * 0.9);
        QLinearGradient gradient(tile.topLeft(), tile.bottomLeft());
        gradient.setColorAt(0, QColor(0x34, 0x4a, 0x5e));
        gradient.setColorAt(1, QColor(0x1a, 0x25, 0x31));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRoundedRect(tile, side * 0.2, side * 0.2);
        const QRectF markRect = tile.adjusted(side * 0.14, side * 0.14, -side * 0.14, -side * 0.14);
        Brand::drawMark(painter, markRect, QColor(0xf4, 0xf1, 0xea), QColor(0xf2, 0xb8, 0x4b));
        painter.restore();
    }

private:
    bool appIcon_;
};

} // namespace

QIcon Brand::menuImage()
{
    QIcon icon(new MarkIconEngine(false));
    // Let menus and bars tint it like a template image.
    icon.setIsMask(true);
    return icon;
}

QIcon Brand::icon()
{
    if (qGuiApp && !QGuiApplication::windowIcon().isNull())
        return QGuiApplication::windowIcon();
    return QIcon(new MarkIconEngine(true));
}

QImage Brand::appIconImage(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    MarkIconEngine::paintAppIcon(painter, QRectF(0, 0, side, side));
    return image;
}

} // namespace tabulo
