// Application icons from desktop entries through GIO, with the theme's and a drawn fallback.
#include "native/platform/app_icons.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "native/platform/gio_library.h"

namespace tabulo {

namespace {

QIcon iconFromGIcon(const gio::Library& gio, GIcon* gicon) {
    if (!gicon) return {};
    if (gio.isA(gicon, gio.themed_icon_get_type())) {
        const gchar* const* names = gio.themed_icon_get_names(reinterpret_cast<GThemedIcon*>(gicon));
        for (int i = 0; names && names[i]; ++i) {
            QIcon icon = QIcon::fromTheme(QString::fromUtf8(names[i]));
            if (!icon.isNull() && !icon.availableSizes().isEmpty()) return icon;
        }
        return {};
    }
    if (gio.isA(gicon, gio.file_icon_get_type())) {
        GFile* file = gio.file_icon_get_file(reinterpret_cast<GFileIcon*>(gicon));
        gchar* path = file ? gio.file_get_path(file) : nullptr;
        QIcon icon;
        if (path) {
            QString qpath = QString::fromUtf8(path);
            if (QFileInfo(qpath).isFile()) icon = QIcon(qpath);
            g_free(path);
        }
        return icon;
    }
    return {};
}

QIcon desktopEntryIcon(const std::string& path) {
    if (!QString::fromStdString(path).endsWith(QStringLiteral(".desktop")) || !QFileInfo(QString::fromStdString(path)).isFile())
        return {};
    const gio::Library* gio = gio::library();
    GDesktopAppInfo* info = gio ? gio->desktop_app_info_new_from_filename(path.c_str()) : nullptr;
    if (!info) return {};
    QIcon icon = iconFromGIcon(*gio, gio->app_info_get_icon(reinterpret_cast<GAppInfo*>(info)));
    gio->object_unref(info);
    return icon;
}

QPixmap genericAppPixmap(int size) {
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal u = size / 32.0;
    QRectF body(2 * u, 2 * u, 28 * u, 28 * u);
    QLinearGradient fill(body.topLeft(), body.bottomLeft());
    fill.setColorAt(0, QColor(0x9a, 0xa4, 0xb4));
    fill.setColorAt(1, QColor(0x6b, 0x75, 0x86));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(body, 7 * u, 7 * u);
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawRoundedRect(QRectF(8 * u, 9 * u, 16 * u, 14 * u), 2.5 * u, 2.5 * u);
    p.setBrush(QColor(0x6b, 0x75, 0x86));
    p.drawRect(QRectF(8 * u, 12 * u, 16 * u, 1.3 * u));
    return pixmap;
}

} // namespace

void prepareIconTheme() {
    const QString fallback = QIcon::fallbackThemeName();
    if (!fallback.isEmpty() && fallback != QStringLiteral("hicolor"))
        return;
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    // Setting the theme again makes Qt drop what it looked up before the fallback existed.
    QIcon::setThemeName(QIcon::themeName().isEmpty() ? QStringLiteral("hicolor") : QIcon::themeName());
}

QIcon applicationIcon(const std::string& path) {
    QIcon icon = desktopEntryIcon(path);
    if (!icon.isNull()) return icon;
    icon = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    if (!icon.isNull() && !icon.availableSizes().isEmpty()) return icon;
    // The drawn fallback never changes, so it is drawn once.
    static const QIcon generic = [] {
        QIcon drawn;
        for (int size : {16, 32, 64, 128}) drawn.addPixmap(genericAppPixmap(size));
        return drawn;
    }();
    return generic;
}

} // namespace tabulo
