// Application icons that exist only as SVG, by theme name and by file, are drawn, not the fallback.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

} // namespace
} // namespace tabulo
