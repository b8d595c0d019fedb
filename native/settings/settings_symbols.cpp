// Symbols from the freedesktop theme where it has them; vector fallbacks drawn on a 16-unit grid.
#include "native/settings/settings_symbols.h"

#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace tabulo {

namespace {

// Turns a symbol name and a colour into a pixmap or an icon. symbolPixmap first looks for a
// matching icon in the desktop theme and tints it; if the name has no counterpart or the theme
// lacks the icon, drawSymbol paints the shape with QPainter. symbolIcon calls symbolPixmap twice,
// for the normal and the disabled look. Nothing is cached here, so a caller must ask again after a
// colour change.
QString themeNameFor(const QString& symbol)
{
    static const QHash<QString, QString> names = {
        {"magnifyingglass", "edit-find-symbolic"}, {"chevron.up", "go-up-symbolic"},
        {"chevron.down", "go-down-symbolic"},      {"plus", "list-add-symbolic"},
        {"xmark", "window-close-symbolic"},        {"power", "system-shutdown-symbolic"},
        {"keyboard", "input-keyboard-symbolic"},   {"square.and.arrow.down", "document-save-symbolic"},
    };
    // A name outside the table yields an empty string, which symbolPixmap takes as the order to
    // draw the shape itself.
    return names.value(symbol);
}

// Every fallback is drawn on a 16 x 16 grid, strokes about 1.4 units, filled glyphs solid.
void drawSymbol(QPainter& p, const QString& s, const QColor& c)
{
    // This outline pen without a brush is the starting state for every branch. A branch that
    // changes them affects only what it draws afterwards, since one call draws one symbol.
    QPen pen(c, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Paints a solid disc and then lets inner erase its strokes from it. In Clear mode the pen's
    // colour is irrelevant: covered pixels become transparent, so the background shows through the
    // mark. The mode is set back afterwards so later drawing adds paint again.
    auto filledCircleWith = [&](auto&& inner) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QRectF(1, 1, 14, 14));
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        QPen clear(Qt::black, 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(clear);
        p.setBrush(Qt::NoBrush);
        inner();
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    };
    if (s == "menubar.rectangle") {
        p.drawRoundedRect(QRectF(1.5, 3, 13, 10), 2, 2);
        p.drawLine(QPointF(1.5, 6), QPointF(14.5, 6));
    } else if (s == "menubar.dock.rectangle") {
        p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 2, 2);
        p.drawLine(QPointF(1.5, 5.5), QPointF(14.5, 5.5));
        p.drawRoundedRect(QRectF(4.5, 10, 7, 1.8), 0.9, 0.9);
    } else if (s == "dock.rectangle") {
        p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 2, 2);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(4, 10, 8, 1.6), 0.8, 0.8);
    } else if (s == "macwindow") {
        p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 2, 2);
        p.drawLine(QPointF(1.5, 5.5), QPointF(14.5, 5.5));
        // The dots are filled without an outline; the 1.4 pen would more than double their radius
        // of 0.7 grid units.
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        for (double x : {3.5, 5.5, 7.5})
            p.drawEllipse(QPointF(x, 4), 0.7, 0.7);
    } else if (s == "plus.app") {
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3.5, 3.5);
        p.drawLine(QPointF(8, 4.8), QPointF(8, 11.2));
        p.drawLine(QPointF(4.8, 8), QPointF(11.2, 8));
    } else if (s == "slider.horizontal.3") {
        // Each pair is the height of a line and then the x position of its knob: the first line
        // runs at y 4 with its knob at x 10.5.
        for (auto [y, x] : {std::pair {4.0, 10.5}, {8.0, 5.5}, {12.0, 9.0}}) {
            p.drawLine(QPointF(1.5, y), QPointF(14.5, y));
            p.setBrush(c);
            p.drawEllipse(QPointF(x, y), 1.6, 1.6);
            p.setBrush(Qt::NoBrush);
        }
    } else if (s == "keyboard") {
        p.drawRoundedRect(QRectF(1, 3.5, 14, 9), 1.8, 1.8);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // Keys are 1.4 wide and 2.5 apart, which leaves gaps of 1.1; the last one ends at 12.4,
        // inside the frame that ends at 15.
        for (double x : {3.5, 6.0, 8.5, 11.0})
            p.drawRect(QRectF(x, 5.6, 1.4, 1.3));
        for (double x : {4.6, 7.2, 9.8})
            p.drawRect(QRectF(x, 7.8, 1.4, 1.3));
        p.drawRect(QRectF(5, 10, 6, 1.2));
    } else if (s == "square.and.arrow.down") {
        // The outline is left open between x 5 and 11 at the top, where the arrow enters the tray.
        QPainterPath tray;
        tray.moveTo(5, 6.5);
        tray.lineTo(3, 6.5);
        tray.lineTo(3, 14.5);
        tray.lineTo(13, 14.5);
        tray.lineTo(13, 6.5);
        tray.lineTo(11, 6.5);
        p.drawPath(tray);
        p.drawLine(QPointF(8, 1.5), QPointF(8, 10.5));
        p.drawLine(QPointF(5, 7.8), QPointF(8, 10.8));
        p.drawLine(QPointF(11, 7.8), QPointF(8, 10.8));
    } else if (s == "plus") {
        p.drawLine(QPointF(8, 2.5), QPointF(8, 13.5));
        p.drawLine(QPointF(2.5, 8), QPointF(13.5, 8));
    } else if (s == "rectangle.compress.vertical") {
        p.drawRoundedRect(QRectF(2, 5.5, 12, 5), 1.5, 1.5);
        p.drawLine(QPointF(8, 0.8), QPointF(8, 3.6));
        p.drawLine(QPointF(6.3, 2.2), QPointF(8, 3.8));
        p.drawLine(QPointF(9.7, 2.2), QPointF(8, 3.8));
        p.drawLine(QPointF(8, 15.2), QPointF(8, 12.4));
        p.drawLine(QPointF(6.3, 13.8), QPointF(8, 12.2));
        p.drawLine(QPointF(9.7, 13.8), QPointF(8, 12.2));
    } else if (s == "exclamationmark.triangle.fill") {
        QPainterPath tri;
        tri.moveTo(8, 1.5);
        tri.lineTo(15, 14);
        tri.lineTo(1, 14);
        tri.closeSubpath();
        // Stroking the filled triangle with a round join softens its corners and widens it by 0.6,
        // half the pen width.
        p.setPen(QPen(c, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(c);
        p.drawPath(tri);
        // The exclamation mark is cut out as in filledCircleWith. The round cap turns the single
        // point into a dot 1.7 units across.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setPen(QPen(Qt::black, 1.7, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 6), QPointF(8, 9.5));
        p.drawPoint(QPointF(8, 11.8));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else if (s == "checkmark.circle.fill") {
        filledCircleWith([&] {
            QPainterPath tick;
            tick.moveTo(4.8, 8.2);
            tick.lineTo(7.1, 10.5);
            tick.lineTo(11.3, 5.6);
            p.drawPath(tick);
        });
    } else if (s == "xmark.circle.fill") {
        filledCircleWith([&] {
            p.drawLine(QPointF(5.6, 5.6), QPointF(10.4, 10.4));
            p.drawLine(QPointF(10.4, 5.6), QPointF(5.6, 10.4));
        });
    } else if (s == "circle") {
        p.drawEllipse(QRectF(1.7, 1.7, 12.6, 12.6));
    } else if (s == "minus.circle") {
        p.drawEllipse(QRectF(1.7, 1.7, 12.6, 12.6));
        p.drawLine(QPointF(5, 8), QPointF(11, 8));
    } else if (s == "xmark") {
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
    } else if (s == "chevron.up") {
        p.drawPolyline(QPolygonF({QPointF(3.5, 10.5), QPointF(8, 5.5), QPointF(12.5, 10.5)}));
    } else if (s == "chevron.down") {
        p.drawPolyline(QPolygonF({QPointF(3.5, 5.5), QPointF(8, 10.5), QPointF(12.5, 5.5)}));
    } else if (s == "pin") {
        p.drawLine(QPointF(8, 9.5), QPointF(8, 15));
        QPainterPath head;
        head.moveTo(5.5, 1.5);
        head.lineTo(10.5, 1.5);
        head.lineTo(10, 5);
        head.lineTo(12.5, 9.5);
        head.lineTo(3.5, 9.5);
        head.lineTo(6, 5);
        head.closeSubpath();
        p.drawPath(head);
    } else if (s == "arrow.right.to.line") {
        p.drawLine(QPointF(1.5, 8), QPointF(11, 8));
        p.drawLine(QPointF(7.5, 4.5), QPointF(11, 8));
        p.drawLine(QPointF(7.5, 11.5), QPointF(11, 8));
        p.drawLine(QPointF(14, 2.5), QPointF(14, 13.5));
    } else if (s == "magnifyingglass") {
        p.drawEllipse(QRectF(2, 2, 8.5, 8.5));
        p.setPen(QPen(c, 1.8, Qt::SolidLine, Qt::RoundCap));
        // The lens has its centre at 6.25 and radius 4.25, so its edge crosses the diagonal at
        // about 9.26; the handle starts there, at 9.3.
        p.drawLine(QPointF(9.3, 9.3), QPointF(14, 14));
    } else if (s == "power") {
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // Starting at 125 and spanning 290 degrees, the arc ends at 415, that is 55, which leaves
        // a 70-degree gap centred on the top for the vertical line.
        p.drawArc(QRectF(2.5, 3, 11, 11), 125 * 16, 290 * 16);
        p.drawLine(QPointF(8, 1.5), QPointF(8, 8));
    } else {
        // An unknown name still gives a visible mark, a plain circle, instead of an empty pixmap.
        p.drawEllipse(QRectF(3, 3, 10, 10));
    }
}

} // namespace

QPixmap symbolPixmap(const QString& symbol, const QColor& color, int size)
{
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    // The size is in logical pixels: 16 at a ratio of 2 allocates 32 by 32 device pixels. Setting
    // the ratio on the pixmap lets the painter below keep using coordinates from 0 to 16.
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    // A new pixmap has undefined content. Both branches rely on a transparent start: SourceIn
    // colours only where the icon left alpha, and the drawn shapes cover only part of the area.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QString themeName = themeNameFor(symbol);
    if (!themeName.isEmpty() && QIcon::hasThemeIcon(themeName)) {
        // Symbolic theme icons are masks; painting the colour through them tints them.
        p.drawPixmap(QRect(0, 0, size, size), QIcon::fromTheme(themeName).pixmap(QSize(size, size), dpr));
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRect(0, 0, size, size), color);
    } else {
        // Maps the 16-unit grid onto the wanted size, strokes included: at size 12 the factor is
        // 0.75 and a 1.4 pen becomes 1.05 wide.
        p.scale(size / 16.0, size / 16.0);
        drawSymbol(p, symbol, color);
    }
    return pixmap;
}

// Supplies the disabled look explicitly, at 35 percent of the colour's own alpha, so an opaque
// colour becomes 0.35 and a half-transparent one 0.175. No selected pixmap is set; a caller that
// needs one adds it, as the sidebar does.
QIcon symbolIcon(const QString& symbol, const QColor& color, int size)
{
    QIcon icon;
    icon.addPixmap(symbolPixmap(symbol, color, size), QIcon::Normal);
    QColor faded = color;
    faded.setAlphaF(color.alphaF() * 0.35);
    icon.addPixmap(symbolPixmap(symbol, faded, size), QIcon::Disabled);
    return icon;
}

} // namespace tabulo
