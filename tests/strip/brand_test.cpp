// The product mark's geometry and colours, and the images made from it.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "native/strip/brand.h"

namespace tabulo {
namespace {

TEST(Brand, NamesAndVersion)
{
    EXPECT_EQ(Brand::name, "砚舟");
    EXPECT_EQ(Brand::englishName, "Tolvane");
    EXPECT_EQ(Brand::version, "0.2.2");
}

TEST(Brand, MarkGeometryInAnEighteenPointSquare)
{
    const auto shapes = Brand::markShapes({0, 0, 18, 18});
    ASSERT_EQ(shapes.size(), 4u);
    EXPECT_EQ(shapes[0].rect, (Rect {2.25, 13.5, 13.5, 1.5}));
    EXPECT_EQ(shapes[0].radius, 0.75);
    const double xs[] = {2.25, 7.2, 12.15};
    const double heights[] = {6, 8.625, 6};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const MarkShape& column = shapes[size_t(i) + 1];
        EXPECT_NEAR(column.rect.x, xs[i], 1e-12);
        EXPECT_NEAR(column.rect.y, 3, 1e-12);
        EXPECT_NEAR(column.rect.width, 3.6, 1e-12);
        EXPECT_NEAR(column.rect.height, heights[i], 1e-12);
        EXPECT_NEAR(column.radius, 1.05, 1e-12);
    }
    // The bar and the middle column take the accent; the outer columns keep the ink.
    EXPECT_TRUE(shapes[0].accent);
    EXPECT_FALSE(shapes[1].accent);
    EXPECT_TRUE(shapes[2].accent);
    EXPECT_FALSE(shapes[3].accent);
}

TEST(Brand, MarkGridIsCentredInAWideRectangle)
{
    const auto shapes = Brand::markShapes({0, 0, 36, 18});
    EXPECT_EQ(shapes[0].rect, (Rect {9 + 2.25, 13.5, 13.5, 1.5}));
    const auto offset = Brand::markShapes({10, 20, 18, 18});
    EXPECT_EQ(offset[0].rect, (Rect {12.25, 33.5, 13.5, 1.5}));
}

// Draws the mark 48 pixels wide (u = 2) and reads the colour at a shape's centre in units, y up.
QColor sample(const std::optional<QColor>& accent, double ux, double uy)
{
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        Brand::drawMark(painter, QRectF(0, 0, 48, 48), Qt::red, accent);
    }
    return image.pixelColor(int(ux * 2), int(48 - uy * 2));
}

TEST(Brand, DrawMarkFillsInkAndAccentTheRightWayUp)
{
    // Bar at the top, columns below it, in the painter's y-down image.
    EXPECT_EQ(sample(std::nullopt, 12, 19), QColor(Qt::red));
    EXPECT_EQ(sample(std::nullopt, 12, 9), QColor(Qt::red));
    EXPECT_EQ(sample(QColor(Qt::blue), 12, 19), QColor(Qt::blue));
    EXPECT_EQ(sample(QColor(Qt::blue), 12, 9), QColor(Qt::blue));
    EXPECT_EQ(sample(QColor(Qt::blue), 5.4, 8), QColor(Qt::red));
    EXPECT_EQ(sample(QColor(Qt::blue), 18.6, 8), QColor(Qt::red));
    // Above the outer columns (y 13) and below the base line (y 2) stays empty.
    EXPECT_EQ(sample(QColor(Qt::blue), 5.4, 13).alpha(), 0);
    EXPECT_EQ(sample(QColor(Qt::blue), 12, 2).alpha(), 0);
}

TEST(Brand, MenuImageIsAnEighteenPointMaskDrawnInBlack)
{
    const QIcon icon = Brand::menuImage();
    EXPECT_TRUE(icon.isMask());
    const QImage image = icon.pixmap(QSize(18, 18), 2.0).toImage();
    EXPECT_EQ(image.size(), QSize(36, 36));
    // Centre of the bar (unit 12, 19 of a 24-unit grid spanning 36 pixels).
    const QColor bar = image.pixelColor(18, int(36 - 19 * 1.5));
    EXPECT_EQ(bar.alpha(), 255);
    EXPECT_EQ(bar.rgb() & 0xffffff, 0u);
}

TEST(Brand, ApplicationIconIsDrawnFromTheMarkWithoutAWindowIcon)
{
    EXPECT_FALSE(Brand::icon().isNull());
    const QImage image = Brand::appIconImage(64);
    EXPECT_EQ(image.size(), QSize(64, 64));
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(image.pixelColor(32, 32).alpha(), 255);
}

} // namespace
} // namespace tabulo
