// The window server's captures against the test display: sizes in points, whatever the display's scale.
#include <gtest/gtest.h>

#include "native/platform/window_server.h"
#include "support/x11_client.h"

namespace tabulo {
namespace {

TEST(X11WindowServer, CapturesTellTheWindowsSizeInPointsAtTheDisplaysScale)
{
    if (!getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    testing::Client x;
    const xcb_window_t w = x.window(x.root, 20, 40, 200, 100);
    xcb_map_window(x.c, w);
    x.sync();
    for (double scale : {1.0, 2.0}) {
        auto server = makeX11WindowServer(scale);
        ASSERT_TRUE(server);
        double askedWidth = 0;
        double askedHeight = 0;
        const WindowCapture shot = server->capture(w, [&](double width, double height) {
            askedWidth = width;
            askedHeight = height;
            return std::pair<int, int>(50, 25);
        });
        // The pixel size is chosen from points; the size reported is in points too.
        EXPECT_EQ(askedWidth, 200 / scale) << scale;
        EXPECT_EQ(askedHeight, 100 / scale) << scale;
        EXPECT_EQ(shot.width, 200 / scale) << scale;
        EXPECT_EQ(shot.height, 100 / scale) << scale;
        if (!shot.image.isNull()) {
            EXPECT_EQ(shot.image.size(), QSize(50, 25)) << scale;
        }
    }
    xcb_destroy_window(x.c, w);
    x.sync();
}

} // namespace
} // namespace tabulo
