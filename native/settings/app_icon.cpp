// Application icons for the settings rows, fitted to their size; the lookup is the platform's.
#include "native/settings/app_icon.h"

#include <QPainter>

#include "native/platform/app_icons.h"

namespace tabulo {

QIcon appIconFor(const std::string& path) { return applicationIcon(path); }

QPixmap appIconPixmap(const std::string& path, int size, qreal devicePixelRatio)
{
    const QIcon icon = appIconFor(path);
    const int pixels = qRound(size * devicePixelRatio);
    // Ask for more than needed so the largest available image is the one scaled down.
    QPixmap source = icon.pixmap(QSize(pixels, pixels) * 4);
    if (source.isNull())
        source = icon.pixmap(QSize(pixels, pixels));
    source.setDevicePixelRatio(1.0);
    QPixmap fitted = source.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap framed(pixels, pixels);
    framed.fill(Qt::transparent);
    {
        QPainter p(&framed);
        p.drawPixmap((pixels - fitted.width()) / 2, (pixels - fitted.height()) / 2, fitted);
    }
    framed.setDevicePixelRatio(devicePixelRatio);
    return framed;
}

} // namespace tabulo
