// The window's small symbols, named as the original system symbols, tinted to a colour.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace tabulo {

// From the icon theme when it has an equivalent, otherwise drawn here; always tinted to `color`.
QPixmap symbolPixmap(const QString& symbol, const QColor& color, int size);
QIcon symbolIcon(const QString& symbol, const QColor& color, int size = 16);

} // namespace tabulo
