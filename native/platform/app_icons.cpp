// Application icons from desktop entries, with the theme's and a drawn fallback.
#include "native/platform/app_icons.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "native/platform/desktop_files.h"

namespace tabulo {

namespace {

// The entry's Icon key as GIO would read it: a file when absolute, else a theme name without
// the image extension some entries add. Read directly: GIO's reader first indexes every
// application folder, without end on a folder link loop.
QIcon desktopEntryIcon(const std::string& path)
{
    if (!QString::fromStdString(path).endsWith(QStringLiteral(".desktop"))
        || !QFileInfo(QString::fromStdString(path)).isFile())
        return {};
    auto file = readDesktopFile(path);
    if (!file || file->icon.empty())
        return {};
    QString name = QString::fromStdString(file->icon);
    if (name.startsWith(QLatin1Char('/')))
        return QFileInfo(name).isFile() ? QIcon(name) : QIcon();
    for (const char* extension : {".png", ".xpm", ".svg"})
        if (name.endsWith(QLatin1String(extension))) {
            name.chop(4);
            break;
        }
    QIcon icon = QIcon::fromTheme(name);
    if (!icon.isNull() && !icon.availableSizes().isEmpty())
        return icon;
    return {};
}

QPixmap genericAppPixmap(int size)
{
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

void prepareIconTheme()
{
    const QString fallback = QIcon::fallbackThemeName();
    if (!fallback.isEmpty() && fallback != QStringLiteral("hicolor"))
        return;
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    // Setting the theme again makes Qt drop what it looked up before the fallback existed.
    QIcon::setThemeName(QIcon::themeName().isEmpty() ? QStringLiteral("hicolor") : QIcon::themeName());
}

void forgetThemeLookups()
{
    // Setting the search path and theme again makes Qt look every name up afresh.
    QIcon::setThemeSearchPaths(QIcon::themeSearchPaths());
    QIcon::setThemeName(QIcon::themeName());
}

QIcon applicationIcon(const std::string& path)
{
    QIcon icon = desktopEntryIcon(path);
    if (!icon.isNull())
        return icon;
    icon = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    if (!icon.isNull() && !icon.availableSizes().isEmpty())
        return icon;
    // The drawn fallback never changes, so it is drawn once.
    static const QIcon generic = [] {
        QIcon drawn;
        for (int size : {16, 32, 64, 128})
            drawn.addPixmap(genericAppPixmap(size));
        return drawn;
    }();
    return generic;
}

} // namespace tabulo
