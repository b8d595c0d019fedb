// The X11 tray source against the real display: a tray of our own with icons docked by another client.
#include <chrono>

#include <unistd.h>

#include <gtest/gtest.h>

#include "native/platform/tray_items.h"
#include "support/private_display.h"
#include "support/x11_client.h"

namespace tabulo {
namespace {

using testing::Client;

// A tray like the usual ones: an unmapped window holds the selection, a panel at x 100 on the top
// edge shows the icons, each in a socket window of its own.
struct Tray : Client {
    Tray()
    {
        owner = window(root, -10, -10, 1, 1);
        panel = window(root, 100, 0, 200, 24);
        xcb_map_window(c, panel);
        xcb_set_selection_owner(c, owner, atom("_NET_SYSTEM_TRAY_S" + std::to_string(screen)), XCB_CURRENT_TIME);
        sync();
    }
    void dock(xcb_window_t icon, int16_t x)
    {
        const xcb_window_t socket = window(panel, x, 2, 20, 20);
        xcb_map_window(c, socket);
        xcb_reparent_window(c, icon, socket, 0, 0);
        sync();
    }
    xcb_window_t owner, panel;
};

// An application's icon window: _XEMBED_INFO with its mapped flag, the process in _NET_WM_PID.
xcb_window_t icon(Client& app, uint32_t pid, bool pressable, bool shown = true)
{
    const xcb_window_t w = app.window(app.root, 0, 0, 20, 20, pressable ? XCB_EVENT_MASK_BUTTON_PRESS : 0);
    app.cardinals(w, "_XEMBED_INFO", {0, shown ? 1u : 0u});
    app.cardinals(w, "_NET_WM_PID", {pid});
    xcb_map_window(app.c, w);
    app.sync();
    return w;
}

// The tray's owner is followed through the server's events, which come a moment after the change.
bool becomes(TrayItems& source, bool readable)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (source.readable() != readable && std::chrono::steady_clock::now() < until)
        usleep(10'000);
    return source.readable() == readable;
}

class X11TrayItemsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!getenv("DISPLAY"))
            GTEST_SKIP() << "no X display";
        ASSERT_FALSE(source->readable()) << "a tray runs on a display of our own";
    }
    testing::PrivateDisplay display; // first: the members below connect to it
    std::unique_ptr<TrayItems> source = makeXEmbedTrayItems();
};

TEST_F(X11TrayItemsTest, ReadsEachProcesssDockedIconsAndFollowsTheTray)
{
    EXPECT_EQ(source->items(777, 1), std::nullopt) << "no tray, nothing to read";

    auto tray = std::make_unique<Tray>();
    Client app, other;
    const xcb_window_t shown = icon(app, 777, true);
    const xcb_window_t quiet = icon(app, 777, false, false);
    icon(app, 777, true); // not docked: not an icon of the tray
    tray->dock(shown, 4);
    tray->dock(quiet, 28);
    tray->dock(icon(other, 888, true), 52);

    EXPECT_TRUE(becomes(*source, true)) << "a tray started";
    auto items = source->items(777, 1);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 2u);
    const TrayItem& first = items->at(0);
    EXPECT_EQ(first.processIdentifier, 777);
    EXPECT_EQ(first.x, 104);
    EXPECT_EQ(first.y, 2);
    EXPECT_EQ(first.width, 20);
    EXPECT_EQ(first.height, 20);
    EXPECT_FALSE(first.hidden);
    EXPECT_TRUE(first.pressable);
    EXPECT_TRUE(items->at(1).hidden) << "its XEmbed info asks not to be shown";
    EXPECT_FALSE(items->at(1).pressable);
    EXPECT_EQ(source->items(999, 1), std::vector<TrayItem> {}) << "a process without icons";

    // Undocked (back on the root, as a tray does when an icon leaves) it is no longer the tray's.
    xcb_reparent_window(app.c, shown, app.root, 0, 0);
    app.sync();
    items = source->items(777, 1);
    ASSERT_TRUE(items);
    EXPECT_EQ(items->size(), 1u);

    tray.reset();
    EXPECT_TRUE(becomes(*source, false)) << "the tray went away";
    EXPECT_EQ(source->items(777, 1), std::nullopt);

    // Owners that change without their client going: another takes the selection, then gives it up.
    Client next;
    const xcb_window_t owner = next.window(next.root, -10, -10, 1, 1);
    const xcb_atom_t selection = next.atom("_NET_SYSTEM_TRAY_S" + std::to_string(next.screen));
    xcb_set_selection_owner(next.c, owner, selection, XCB_CURRENT_TIME);
    next.sync();
    EXPECT_TRUE(becomes(*source, true));
    xcb_set_selection_owner(next.c, XCB_NONE, selection, XCB_CURRENT_TIME);
    next.sync();
    EXPECT_TRUE(becomes(*source, false)) << "the selection was given up";
    xcb_set_selection_owner(next.c, owner, selection, XCB_CURRENT_TIME);
    next.sync();
    EXPECT_TRUE(becomes(*source, true));
    xcb_destroy_window(next.c, owner);
    next.sync();
    EXPECT_TRUE(becomes(*source, false)) << "the owner's window was destroyed";
}

TEST_F(X11TrayItemsTest, AServerThatDoesNotAnswerIsNotWaitedForBeyondTheBound)
{
    Tray tray;
    Client app;
    tray.dock(icon(app, 777, true), 4);
    ASSERT_TRUE(source->items(777, 1));
    ASSERT_TRUE(becomes(*source, true));

    Client grabber;
    xcb_grab_server(grabber.c);
    grabber.sync();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(source->items(777, 0.12), std::nullopt);
    EXPECT_TRUE(source->readable()) << "nothing changed since it last asked: answered without the server";
    // Unbounded, these reads would wait for as long as the grab lasts.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    xcb_ungrab_server(grabber.c);
    grabber.sync();

    auto items = source->items(777, 1);
    ASSERT_TRUE(items) << "late answers were dropped, later reads work";
    EXPECT_EQ(items->size(), 1u);
}

} // namespace
} // namespace tabulo
