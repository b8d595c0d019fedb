// The window server's frames against the test display: points, whatever the display's scale.
#include <algorithm>

#include <gtest/gtest.h>

#include "native/platform/window_server.h"
#include "support/x11_client.h"

namespace tabulo {
namespace {

TEST(X11WindowServer, FramesAreInPointsAtTheDisplaysScale)
{
    if (!getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    testing::Client x;
    const double height = xcb_setup_roots_iterator(xcb_get_setup(x.c)).data->height_in_pixels;
    const xcb_window_t w = x.window(x.root, 20, 40, 200, 100);
    xcb_map_window(x.c, w);
    x.sync();
    for (double scale : {1.0, 2.0}) {
        auto server = makeX11WindowServer(scale);
        ASSERT_TRUE(server);
        const WindowServer::WindowList list = server->windows();
        const auto it =
            std::find_if(list.windows.begin(), list.windows.end(), [&](const ServerWindow& s) { return s.id == w; });
        ASSERT_NE(it, list.windows.end());
        // Model coordinates: from the lower left, y upwards.
        EXPECT_EQ(it->frame, (Rect {20 / scale, (height - 40 - 100) / scale, 200 / scale, 100 / scale})) << scale;
    }
    xcb_destroy_window(x.c, w);
    x.sync();
}

} // namespace
} // namespace tabulo
