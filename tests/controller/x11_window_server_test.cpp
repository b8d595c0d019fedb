// The window server's captures against the test display: sizes in points, whatever the display's scale.
#include <unistd.h>

#include <gtest/gtest.h>

#include "native/platform/tray_items.h"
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

// The tray's reads share the captures' connection: a drawing they come across while waiting for
// their replies must still tell the next capture that the window changed.
TEST(X11WindowServer, DrawingSeenByTheTraysReadsStillMakesANewImage)
{
    if (!getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    testing::Client x;
    const xcb_window_t w = x.window(x.root, 20, 40, 200, 100);
    xcb_map_window(x.c, w);
    const xcb_gcontext_t gc = xcb_generate_id(x.c);
    const uint32_t white = 0xffffff;
    xcb_create_gc(x.c, gc, w, XCB_GC_FOREGROUND, &white);
    x.sync();
    auto draw = [&] {
        const xcb_rectangle_t all {0, 0, 200, 100};
        xcb_poly_fill_rectangle(x.c, w, gc, 1, &all);
        x.sync();
    };
    auto server = makeX11WindowServer();
    ASSERT_TRUE(server);
    auto tray = makeXEmbedTrayItems();
    const auto size = [](double, double) { return std::pair<int, int>(50, 25); };
    // Redirected on the first look, drawn, then read once it settled.
    WindowCapture shot = server->capture(w, size);
    for (int i = 0; i < 20 && shot.noImage == NoImage::notReady; ++i) {
        draw();
        usleep(20'000);
        server->capture(w, size); // sees the drawing: busy
        usleep(20'000);
        shot = server->capture(w, size);
    }
    if (shot.noImage == NoImage::notReady)
        GTEST_SKIP() << "the display offers no Damage notices";
    ASSERT_EQ(server->capture(w, size, true).noImage, NoImage::unchanged);

    draw();
    usleep(20'000);
    tray->items(1, 1); // no tray here: still a round trip on the shared connection
    WindowCapture next = server->capture(w, size, true);
    for (int i = 0; i < 5 && next.noImage == NoImage::notReady; ++i)
        next = server->capture(w, size, true);
    EXPECT_NE(next.noImage, NoImage::unchanged);
    xcb_destroy_window(x.c, w);
    x.sync();
}

} // namespace
} // namespace tabulo
