// Locating a host's panel on the real display: its own top-level windows, framed or not, and only shown ones.
#include <chrono>

#include <gtest/gtest.h>

#include "native/platform/status_notifier_items.h"
#include "support/private_display.h"
#include "support/x11_client.h"

namespace tabulo {
namespace {

using testing::Client;

using namespace std::chrono_literals;

class X11ProcessWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!getenv("DISPLAY"))
            GTEST_SKIP() << "no X display";
    }
    // A shown window of `pid` under `parent`, dock-typed when asked.
    xcb_window_t shown(xcb_window_t parent, uint32_t pid, int16_t x, int16_t y, uint16_t w, uint16_t h,
                       bool dock = false)
    {
        const xcb_window_t id = client.window(parent, x, y, w, h);
        client.cardinals(id, "_NET_WM_PID", {pid});
        if (dock) {
            const xcb_atom_t type = client.atom("_NET_WM_WINDOW_TYPE_DOCK");
            xcb_change_property(client.c, XCB_PROP_MODE_REPLACE, id, client.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM,
                                32, 1, &type);
        }
        xcb_map_window(client.c, id);
        return id;
    }
    testing::PrivateDisplay display; // first: the members below connect to it
    Client client;
    std::unique_ptr<StatusNotifierSide> side = makeStatusNotifierSide();
};

TEST_F(X11ProcessWindowsTest, FindsAProcesssShownTopLevelWindowsAlsoInsideAWindowManagersFrame)
{
    constexpr uint32_t host = 424242;
    shown(client.root, host, 0, 0, 1440, 24, true);
    // A window manager's frame (no process of its own) holding the host's settings window.
    const xcb_window_t frame = client.window(client.root, 300, 200, 420, 330);
    xcb_map_window(client.c, frame);
    shown(frame, host, 10, 30, 400, 300);
    const xcb_window_t hidden = shown(client.root, host, 0, 876, 1440, 24, true);
    xcb_unmap_window(client.c, hidden);
    shown(client.root, host + 1, 0, 0, 800, 24, true); // another process's panel
    client.sync();

    auto windows = side->windowsOf({host}, std::chrono::steady_clock::now() + 1s);
    ASSERT_TRUE(windows);
    EXPECT_EQ(*windows, (std::vector<PanelWindow> {{0, 0, 1440, 24, true}, {310, 230, 400, 300, false}}));
    EXPECT_EQ(side->windowsOf({host + 2}, std::chrono::steady_clock::now() + 1s), std::vector<PanelWindow> {});
}

TEST_F(X11ProcessWindowsTest, AServerThatDoesNotAnswerIsNotWaitedForBeyondTheBound)
{
    ASSERT_TRUE(side->windowsOf({1}, std::chrono::steady_clock::now() + 1s));
    Client grabber;
    xcb_grab_server(grabber.c);
    grabber.sync();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(side->windowsOf({1}, start + 120ms), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    xcb_ungrab_server(grabber.c);
    grabber.sync();
    EXPECT_TRUE(side->windowsOf({1}, std::chrono::steady_clock::now() + 1s)) << "late answers were dropped";
}

} // namespace
} // namespace tabulo
