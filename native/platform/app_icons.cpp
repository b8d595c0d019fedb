// Application icons from desktop entries, with the theme's and a drawn fallback.
#include "native/platform/app_icons.h"

#include <filesystem>
#include <mutex>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "base/utf8.h"
#include "native/platform/desktop_files.h"

namespace tabulo {

namespace {

// Icons are drawn at most this large (the settings rows ask for four times their 32 points).
constexpr int largestDrawn = 128;
// A file whose image is larger than this is not an icon; reading it would only cost memory.
constexpr qint64 largestIconPixels = 4096 * 4096;
// Qt's own refusal, for an image whose header lies about its size: 4096² four-byte pixels.
constexpr int decodeLimitMb = 64;

// A file's image, only when its header promises a sane size; read once at the drawn size.
QImage boundedImage(const QString& file)
{
    QImageReader reader(file);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > largestIconPixels)
        return {};
    // Formats that can (SVG, JPEG) decode straight at the drawn size; others are scaled after.
    reader.setScaledSize(size.scaled(largestDrawn, largestDrawn, Qt::KeepAspectRatio));
    return reader.read();
}

// An icon of pixmaps made from one bounded read; null when the file cannot be read.
QIcon boundedFileIcon(const QString& file)
{
    const QImage image = boundedImage(file);
    if (image.isNull())
        return {};
    QIcon icon;
    for (int side : {16, 32, 64, largestDrawn})
        icon.addPixmap(QPixmap::fromImage(image.width() > side || image.height() > side
                                              ? image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                              : image));
    return icon;
}

// Every folder of every icon theme that may hold an icon file: <theme>/<a> and <theme>/<a>/<b>
// beneath each search path, as the theme lookup reads them. Listed again when the paths change.
std::vector<QString> themeFolders(const QStringList& bases)
{
    std::vector<QString> out;
    for (const QString& base : bases) {
        if (base.startsWith(QLatin1Char(':')))
            continue; // resources are ours
        const QDir baseDir(base);
        out.push_back(base);
        for (const QString& theme : baseDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QDir themeDir(baseDir.filePath(theme));
            for (const QString& a : themeDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                const QDir aDir(themeDir.filePath(a));
                out.push_back(aDir.path());
                for (const QString& b : aDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                    out.push_back(aDir.filePath(b));
            }
        }
    }
    return out;
}

// The theme lookup decodes whole the file it picks and keeps it; a theme name is used only when
// no file the lookup could pick is oversized. Remembered per name.
bool themeFilesBounded(const QString& name)
{
    static std::mutex guard;
    static QStringList bases;
    static std::vector<QString> folders;
    static QHash<QString, bool> known;
    std::lock_guard lock(guard);
    const QStringList now = QIcon::themeSearchPaths() + QIcon::fallbackSearchPaths();
    if (now != bases || folders.empty()) {
        bases = now;
        folders = themeFolders(bases);
        known.clear();
    }
    if (auto it = known.constFind(name); it != known.constEnd())
        return *it;
    bool bounded = true;
    for (const QString& folder : folders) {
        for (const char* extension : {".png", ".xpm"}) {
            const QString file = folder + QLatin1Char('/') + name + QLatin1String(extension);
            if (!QFileInfo::exists(file))
                continue;
            // An SVG has no pixels of its own: it is drawn at the size asked for.
            const QSize size = QImageReader(file).size();
            if (!size.isValid() || qint64(size.width()) * size.height() > largestIconPixels)
                bounded = false;
        }
        if (!bounded)
            break;
    }
    known.insert(name, bounded);
    return bounded;
}

// The entry's Icon key as GIO would read it: a file when absolute, else a theme name without
// the image extension some entries add. Read directly: GIO's reader first indexes every
// application folder, without end on a folder link loop.
QIcon desktopEntryIcon(const std::string& shownPath)
{
    // Named by its bytes, which a QString would not keep.
    const std::string path = base::pathBytes(shownPath);
    std::error_code ec;
    if (!path.ends_with(".desktop") || !std::filesystem::is_regular_file(path, ec))
        return {};
    auto file = readDesktopFile(path);
    if (!file || file->icon.empty())
        return {};
    QString name = QString::fromStdString(file->icon);
    if (name.startsWith(QLatin1Char('/')))
        return QFileInfo(name).isFile() ? boundedFileIcon(name) : QIcon();
    for (const char* extension : {".png", ".xpm", ".svg"})
        if (name.endsWith(QLatin1String(extension))) {
            name.chop(4);
            break;
        }
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || !themeFilesBounded(name))
        return {};
    QIcon icon = QIcon::fromTheme(name);
    // A file the theme names but Qt cannot read would draw nothing.
    if (!icon.isNull() && !icon.availableSizes().isEmpty() && !icon.pixmap(largestDrawn).isNull())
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
    // Every image read in the process, the theme lookup's included, is refused past this.
    QImageReader::setAllocationLimit(decodeLimitMb);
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
