// Application icons that exist only as SVG, by theme name and by file, are drawn, not the fallback;
// images too large to be icons give the fallback without being decoded.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "native/platform/app_icons.h"

namespace tabulo {
namespace {

const QColor svgFill(0xe0, 0x11, 0x9d);

QColor centre(const QIcon& icon)
{
    const QImage image = icon.pixmap(QSize(32, 32), 1.0).toImage();
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

TEST(AppIcons, AnSvgOnlyIconIsDrawnByNameAndByFile)
{
    // The offscreen platform searches no folders for themes, as a desktop's platform does.
    const QStringList searched = QIcon::themeSearchPaths();
    QIcon::setThemeSearchPaths({QStringLiteral(TABULO_TEST_DATA "/icons")});
    prepareIconTheme();
    const QString data = QStringLiteral(TABULO_TEST_DATA "/svg-only");
    EXPECT_EQ(centre(applicationIcon((data + "/themed.desktop").toStdString())), svgFill) << "named in the icon theme";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile entry(dir.filePath("file.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write(
        ("[Desktop Entry]\nType=Application\nName=SVG File Probe\nExec=true\nIcon=" + data + "/probe-file.svg\n")
            .toUtf8());
    entry.close();
    EXPECT_EQ(centre(applicationIcon(entry.fileName().toStdString())), svgFill) << "named by its path";

    EXPECT_NE(centre(applicationIcon("/nonexistent/entry.desktop")), svgFill) << "the fallback looks different";
    QIcon::setThemeSearchPaths(searched);
}

long peakResidentKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

QString writeEntry(const QTemporaryDir& dir, const QString& name, const QString& icon)
{
    QFile entry(dir.filePath(name + QStringLiteral(".desktop")));
    entry.open(QIODevice::WriteOnly);
    entry.write(("[Desktop Entry]\nType=Application\nName=" + name + "\nExec=true\nIcon=" + icon + "\n").toUtf8());
    return entry.fileName();
}

// Qt refuses the first outright, which drew nothing; the second (about 50 MB as one bit a pixel)
// it decoded and then widened to 1.6 GB of pixels. Both, named by path or found in the theme,
// give the fallback, read no pixel data and keep memory flat.
TEST(AppIcons, ImagesTooLargeToBeIconsGiveTheFallback)
{
    const QStringList searched = QIcon::themeSearchPaths();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString data = QStringLiteral(TABULO_TEST_DATA "/oversized");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("icons/hicolor/48x48/apps")));
    ASSERT_TRUE(QFile::copy(data + "/one-bit-20000.png", dir.filePath("icons/hicolor/48x48/apps/huge-probe.png")));
    QIcon::setThemeSearchPaths({dir.filePath("icons")});
    prepareIconTheme();

    const QImage fallback = applicationIcon("/nonexistent/entry.desktop").pixmap(QSize(32, 32), 1.0).toImage();
    const long before = peakResidentKb();
    for (const QString& icon : {data + "/rgba-20000.png", data + "/one-bit-20000.png", QStringLiteral("huge-probe")}) {
        const QIcon drawn = applicationIcon(writeEntry(dir, QStringLiteral("probe"), icon).toStdString());
        EXPECT_EQ(drawn.pixmap(QSize(32, 32), 1.0).toImage(), fallback) << icon.toStdString();
        for (int side : {16, 32, 64, 128})
            EXPECT_FALSE(drawn.pixmap(QSize(side, side)).isNull()) << icon.toStdString() << " at " << side;
    }
    EXPECT_LT(peakResidentKb() - before, 32 * 1024) << "peak resident memory grew by more than 32 MB";

    // An ordinary picture by path is read at the drawn size and drawn.
    QImage plain(300, 200, QImage::Format_ARGB32);
    plain.fill(svgFill);
    ASSERT_TRUE(plain.save(dir.filePath("plain.png")));
    EXPECT_EQ(
        centre(applicationIcon(writeEntry(dir, QStringLiteral("plain"), dir.filePath("plain.png")).toStdString())),
        svgFill);
    QIcon::setThemeSearchPaths(searched);
}

} // namespace
} // namespace tabulo
