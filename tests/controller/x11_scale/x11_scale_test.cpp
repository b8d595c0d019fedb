// Our windows on a real X display at Qt's scale 2: what the server is told is in device pixels, and
// the settings window fits a screen that is small in logical pixels.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <xcb/xcb.h>

#include "native/platform/client_windows.h"
#include "native/platform/status_item.h"
#include "native/platform/x11/x11_requests.h"
#include "native/settings/settings_model.h"
#include "native/settings/settings_window.h"

namespace tabulo {
namespace {

// The connection belongs to Qt, so callers must not disconnect it. The result is null when Qt runs
// on a platform other than xcb.
xcb_connection_t* connection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Where the server has the window, in root coordinates.
QRect serverGeometry(xcb_connection_t* c, xcb_window_t window)
{
    // A geometry reply gives x and y relative to the parent, which may be a window manager's
    // frame. So only the size and the root are taken from it, and the position comes from
    // translating the window's own 0,0 to the root. If either reply is missing the result is an
    // empty rectangle.
    auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (!geometry)
        return {};
    auto* root =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, geometry->root, 0, 0), nullptr);
    const QRect out = root ? QRect(root->dst_x, root->dst_y, geometry->width, geometry->height) : QRect();
    free(root);
    free(geometry);
    return out;
}

// As xprop reads it: the property's 32-bit values.
std::vector<uint32_t> cardinals(xcb_connection_t* c, xcb_window_t window, const char* name)
{
    // The 1 means "only if it exists": a name nobody has interned yields no atom and so an empty
    // list, without creating the atom on the server.
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(strlen(name)), name), nullptr);
    std::vector<uint32_t> out;
    if (atom && atom->atom != XCB_ATOM_NONE) {
        // The 64 counts 32-bit units, not bytes. A property of another type comes back without
        // data, so it too reads as empty.
        auto* reply =
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 64), nullptr);
        if (reply && reply->format == 32) {
            const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply));
            // The length is in bytes: a strut of 12 values reports 48, and 48 / 4 gives 12.
            out.assign(values, values + xcb_get_property_value_length(reply) / 4);
        }
        free(reply);
    }
    free(atom);
    return out;
}

// A client's top-level window, 50 by 50, mapped.
xcb_window_t mappedWindow(xcb_connection_t* client)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(client)).data->root;
    const xcb_window_t w = xcb_generate_id(client);
    // These requests are only queued in the client's buffer. The window is certain to exist on the
    // server only after the caller's next round trip.
    xcb_create_window(client, XCB_COPY_FROM_PARENT, w, root, 0, 0, 50, 50, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(client, w);
    return w;
}

// A title nobody shows, and properties the reader does not read, must not wake the reader.
TEST(OnQtsConnection, ATitleNoCardShowsWakesNothing)
{
    std::unique_ptr<ClientWindows> reader = makeX11ClientWindows();
    ASSERT_TRUE(reader->connected());
    ASSERT_EQ(reader->fileDescriptor(), -1) << "Qt's connection serves";
    int wakes = 0;
    reader->setNotify([&] { ++wakes; });
    xcb_connection_t* client = xcb_connect(nullptr, nullptr);
    const xcb_window_t w = mappedWindow(client);
    const auto rename = [&](const std::string& title) {
        xcb_change_property(client, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            uint32_t(title.size()), title.data());
        // The server answers a client's requests in order, so this reply proves the new title is
        // set. The wait then runs Qt's event loop long enough for an unwanted wake to show itself.
        free(xcb_get_input_focus_reply(client, xcb_get_input_focus(client), nullptr));
        QTest::qWait(100);
    };
    // A missing window gives a text of its own, so it can't pass for a window with an empty title.
    const auto titleNow = [&] {
        for (const ClientWindow& shown : reader->windows())
            if (shown.window == w)
                return shown.identity.title;
        return std::string("(not shown)");
    };
    free(xcb_get_input_focus_reply(client, xcb_get_input_focus(client), nullptr));
    QTest::qWait(100);
    reader->drain();
    ASSERT_EQ(titleNow(), "");

    // Mapping the window may already have woken the reader, so counting starts afresh here.
    wakes = 0;
    rename("one");
    const char visible[] = "_NET_WM_VISIBLE_NAME";
    auto* atom = xcb_intern_atom_reply(client, xcb_intern_atom(client, 0, strlen(visible), visible), nullptr);
    ASSERT_NE(atom, nullptr);
    xcb_change_property(client, XCB_PROP_MODE_REPLACE, w, atom->atom, XCB_ATOM_STRING, 8, 3, "one");
    free(atom);
    rename("two");
    EXPECT_EQ(wakes, 0);
    EXPECT_FALSE(reader->drain().any());
    EXPECT_EQ(titleNow(), "two") << "read when the windows are asked for";

    // From here on the same kind of change must wake the reader, which shows that the silence
    // above was not just a missing notification.
    reader->followTitles(true);
    rename("three");
    EXPECT_GT(wakes, 0);
    EXPECT_TRUE(reader->drain().title);
    EXPECT_EQ(titleNow(), "three");
    xcb_disconnect(client);
}

// A client window's property changes are asked for on the worker's connection and read when the
// main loop sleeps anyway: a window renaming itself reaches no thread of Qt's, and a change the strip
// shows still arrives, also when the worker's own reads took it off that connection.
TEST(OnQtsConnection, AClientWindowsChangesNeverReachQt)
{
    // Counts the property events for one window that pass through Qt's connection. Window 0
    // matches nothing, so counting starts only once the test sets the real id.
    struct Seen final : QAbstractNativeEventFilter {
        xcb_window_t window = 0;
        int properties = 0;
        bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
        {
            const auto* ev = static_cast<const xcb_generic_event_t*>(message);
            // The top bit only marks events that a client sent: 156 & ~0x80 is 28, a property
            // notification, just like a plain 28.
            if (type == "xcb_generic_event_t" && (ev->response_type & ~0x80) == XCB_PROPERTY_NOTIFY
                && reinterpret_cast<const xcb_property_notify_event_t*>(ev)->window == window)
                ++properties;
            // False lets Qt go on handling the event, so the filter only watches.
            return false;
        }
    } seen;
    qApp->installNativeEventFilter(&seen);
    std::unique_ptr<ClientWindows> reader = makeX11ClientWindows();
    int wakes = 0;
    reader->setNotify([&] { ++wakes; });
    xcb_connection_t* client = xcb_connect(nullptr, nullptr);
    const xcb_window_t w = mappedWindow(client);
    const auto sync = [&] { free(xcb_get_input_focus_reply(client, xcb_get_input_focus(client), nullptr)); };
    // A window that isn't listed also counts as not urgent, which is why the test first waits
    // until the reader lists it.
    const auto attention = [&] {
        for (const ClientWindow& shown : reader->windows())
            if (shown.window == w)
                return shown.attention;
        return false;
    };
    const auto urge = [&](bool on) {
        // The first of the nine hint words holds the flags, and bit 8 (256) is the urgency flag.
        // The other words stay zero, so switching it off leaves no hint set.
        const uint32_t hints[9] = {on ? 1u << 8 : 0u};
        xcb_change_property(client, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
        sync();
    };
    sync();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        reader->drain();
        return std::any_of(reader->windows().begin(), reader->windows().end(),
                           [&](const ClientWindow& c) { return c.window == w; });
    }));
    seen.window = w;

    for (const char* title : {"one", "two", "three"}) {
        xcb_change_property(client, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            uint32_t(strlen(title)), title);
        sync();
        QTest::qWait(50);
    }
    EXPECT_EQ(seen.properties, 0) << "Qt's connection never hears of them";

    // Whatever came before (a window of the test before unmapping) is taken, so the next one tells.
    reader->drain();
    wakes = 0;
    urge(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return wakes > 0; }, 3000)) << "a change the strip shows arrives by itself";
    EXPECT_TRUE(reader->drain().state);
    EXPECT_TRUE(attention());

    // The worker's reads take whatever events wait on its connection; they are handed over.
    urge(false);
    std::shared_ptr<x11::WorkerConnection> worker = x11::WorkerConnection::get();
    ASSERT_NE(worker, nullptr);
    // The hint change was already synced, so its event lies ahead of this request's reply on the
    // worker's connection, and waiting for the reply takes the event too. Joining at once keeps
    // the locals captured by reference alive, and lets the drain below check without waiting.
    std::thread([&] {
        const auto until = x11::Clock::now() + std::chrono::seconds(3);
        x11::Requests r(worker->connection(), until, worker->sink());
        r.take<xcb_get_input_focus_reply_t>(r.add(xcb_get_input_focus(worker->connection()).sequence));
    }).join();
    EXPECT_TRUE(reader->drain().state);
    EXPECT_FALSE(attention());
    EXPECT_EQ(seen.properties, 0);

    // A connection the server closed is replaced: changes still arrive, none went unread.
    shutdown(xcb_get_file_descriptor(worker->connection()), SHUT_RDWR);
    // The test gives up its own reference so that it doesn't keep the broken connection alive.
    worker.reset();
    urge(true);
    const auto read = [&] {
        reader->drain();
        return attention();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return read(); }, 3000));
    // A second change, made after the first was seen, shows that changes are still followed and
    // not just read once on replacement.
    urge(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !read(); }, 3000));
    qApp->removeNativeEventFilter(&seen);
    xcb_disconnect(client);
}

TEST(AtScaleTwo, TheStripReservesItsBandInDevicePixels)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    ASSERT_EQ(qApp->devicePixelRatio(), 2.0);
    StatusItem item(100);
    xcb_connection_t* c = connection();
    ASSERT_NE(c, nullptr);
    const auto window = static_cast<xcb_window_t>(item.winId());
    // The strut is set by a request of its own, so the test waits until all 12 values are there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cardinals(c, window, "_NET_WM_STRUT_PARTIAL").size() == 12; }));
    const QRect onServer = serverGeometry(c, window);
    EXPECT_EQ(onServer.size(), QSize(200, 48));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // QRect's right() is the last pixel inside, hence the + 1. Qt scales a screen's size but not
    // its origin, so only the width is doubled: a screen at 0 that is 1440 wide ends at 2880, and
    // the strip covers 2680 to 2879.
    EXPECT_EQ(onServer.right() + 1, screen.x() + screen.width() * 2) << "at the right end of the screen";

    const std::vector<uint32_t> strut = cardinals(c, window, "_NET_WM_STRUT_PARTIAL");
    ASSERT_EQ(strut.size(), 12u);
    // Value 2 is the top band's depth, and values 8 and 9 are its first and last x, both
    // inclusive. A window at y 0 and 48 high has bottom() 47, so the depth is 48.
    EXPECT_EQ(strut[2], uint32_t(onServer.bottom() + 1)) << "the top band reaches the window's bottom";
    EXPECT_EQ(strut[8], uint32_t(onServer.left()));
    EXPECT_EQ(strut[9], uint32_t(onServer.right()));
    EXPECT_EQ(cardinals(c, window, "_NET_WM_STRUT"), std::vector<uint32_t>(strut.begin(), strut.begin() + 4));

    item.setLength(150);
    ASSERT_TRUE(QTest::qWaitFor([&] { return serverGeometry(c, window).width() == 300; }));
    // Width and strut change through separate requests, so the band is waited for separately.
    // Anchored at 2880, the left edge would move from 2680 to 2580.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return cardinals(c, window, "_NET_WM_STRUT_PARTIAL")[8] == uint32_t(serverGeometry(c, window).left());
    })) << "a new length moves the band with the window";
}

TEST(AtScaleTwo, TheSettingsWindowFitsTheAvailableArea)
{
    SettingsModel model;
    SettingsWindow window(model);
    window.place();
    window.show();
    // A window manager adds its frame around the time the window is shown, so the frame's geometry
    // is read only after that. It and the available area are both in logical pixels.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(area.contains(window.frameGeometry()))
        << "frame " << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
        << window.frameGeometry().width() << "x" << window.frameGeometry().height();
    EXPECT_GE(window.geometry().top(), area.top()) << "the title bar is on the screen";
    // With a larger minimum the window could not be shrunk to fit, wherever it was placed.
    EXPECT_LE(window.minimumWidth(), area.width());
    EXPECT_LE(window.minimumHeight(), area.height());
}

} // namespace
} // namespace tabulo

int main(int argc, char** argv)
{
    // The scratch home keeps saved frames out of the user's settings.
    char home[] = "/tmp/tabulo-x11-scale-tests.XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the path must be a writable array.
    if (mkdtemp(home)) {
        setenv("HOME", home, 1);
        setenv("XDG_CONFIG_HOME", (std::string(home) + "/.config").c_str(), 1);
    }
    // Qt reads the platform and the scale while QApplication is constructed, so both must be set
    // before it. The tests use qApp, so they run while app is alive.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("QT_SCALE_FACTOR", "2", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
