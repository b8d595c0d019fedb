// Card geometry and capture resolution, checked against worked examples.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "native/preview/preview_layout.h"

namespace tabulo {
namespace {

// Checks two size calculations against tables: the layout of a preview card for a window, and the
// pixel size at which that window is captured. Both start from the window's size in points and
// have to give usable results for zero and not-a-number sizes too; the capture table adds negative
// and infinite ones.
TEST(PreviewLayout, FollowsTheWorkedExamples)
{
    struct Case {
        const char* name;
        bool image;
        PointSize window;
        double previewHeight;
        double cardHeight;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // With an image, the height is the viewport width of 316 divided by the window's aspect, held
    // between 132 and 202: 316 * 1000 / 1600 = 197.5, while 3000x500 gives about 52.7 and is
    // raised to 132. Without one it is fixed at 72.
    const Case cases[] = {
        {"no image ignores the window", false, {1600, 1000}, 72, 162},
        {"1600x1000 keeps its aspect", true, {1600, 1000}, 197.5, 279.5},
        {"1920x1080", true, {1920, 1080}, 177.75, 259.75},
        {"a wide window is raised to 132", true, {3000, 500}, 132, 214},
        {"a tall window is lowered to 202", true, {800, 1200}, 202, 284},
        {"below one point high uses the width as aspect", true, {0.5, 0.5}, 202, 284},
        {"zero width is the tallest", true, {0, 300}, 202, 284},
        {"not-a-number size is the tallest", true, {nan, nan}, 202, 284},
    };
    for (const Case& c : cases) {
        const PreviewLayout layout(c.image, c.window);
        // The heights come from divisions, so they are compared with a tolerance; the width is a
        // constant and compared exactly.
        EXPECT_NEAR(layout.previewHeight(), c.previewHeight, 1e-9) << c.name;
        EXPECT_EQ(layout.size().width, 336) << c.name;
        EXPECT_NEAR(layout.size().height, c.cardHeight, 1e-9) << c.name;
        EXPECT_NEAR(layout.header().y, c.cardHeight - 44, 1e-9) << c.name;
        EXPECT_EQ(layout.viewport().y, c.image ? 34 : 46) << c.name;
    }
    // The parts fit together: the viewport ends at 46 + 72 = 118, where the header begins, and 10
    // + 316 + 10 makes the card's width of 336.
    const PreviewLayout none(false, {1, 1});
    EXPECT_EQ(none.header(), (Rect {10, 118, 316, 34}));
    EXPECT_EQ(none.viewport(), (Rect {10, 46, 316, 72}));
    EXPECT_EQ(PreviewLayout(true, {1600, 1000}).viewport(), (Rect {10, 34, 316, 197.5}));
}

TEST(WindowPreviewGeometry, PixelSizeCapsTheLongerSideAndDoublesSmallWindows)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        PointSize points;
        PixelSize pixels;
    };
    // The scale is 1440 divided by the longer side, but at most 2: 1600 gives 0.9, while 400 would
    // give 3.6 and is held to 2. For 3000x1 the height falls to 0.48 and is raised to one pixel.
    // Sizes that are not finite and positive give 1x1 without scaling.
    const Case cases[] = {
        {"1600x1000 scales by 0.9", {1600, 1000}, {1440, 900}},
        {"1440x900 stays", {1440, 900}, {1440, 900}},
        {"400x300 doubles", {400, 300}, {800, 600}},
        {"3000x1 keeps one pixel", {3000, 1}, {1440, 1}},
        {"zero width", {0, 300}, {1, 1}},
        {"1x1 doubles", {1, 1}, {2, 2}},
        {"negative height", {300, -2}, {1, 1}},
        {"infinite width", {inf, 300}, {1, 1}},
        {"not-a-number height", {300, nan}, {1, 1}},
        {"huge but finite", {1e300, 1e300}, {1440, 1440}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowPreviewGeometry::pixelSize(c.points), c.pixels) << c.name;
}

} // namespace
} // namespace tabulo
