// The X11 workspace against the real display: windows of our own, attributed and announced.
#include <chrono>
#include <cstring>
#include <optional>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include "base/utf8.h"
#include "native/controller/native_controller.h"
#include "native/model/app_entry.h"
#include "native/platform/client_windows.h"
#include "native/platform/worker.h"
#include "native/platform/x11/x11_workspace.h"
#include "native/strip/strip_view.h"
#include "support/fakes.h"
#include "support/private_display.h"

extern char** environ;

namespace tabulo {
namespace {

class Child {
public:
    explicit Child(std::vector<std::string> argv)
        : argv_(std::move(argv))
    {
        std::vector<char*> args;
        for (auto& a : argv_)
            args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawnp(&pid_, args[0], nullptr, nullptr, args.data(), environ);
    }
    ~Child()
    {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }
    const std::vector<std::string>& argv() const { return argv_; }

private:
    std::vector<std::string> argv_;
    pid_t pid_ = 0;
};

// Xvfb resets itself when its last client leaves, and refuses connections while it does: a test
// that follows another one tries again for a moment.
xcb_connection_t* connectWhenReady()
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    for (int attempt = 0; xcb_connection_has_error(c) && attempt < 100; ++attempt) {
        xcb_disconnect(c);
        usleep(20000);
        c = xcb_connect(nullptr, nullptr);
    }
    return c;
}

class Display {
public:
    Display()
        : c(connectWhenReady())
    {
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    }
    ~Display() { xcb_disconnect(c); }

    xcb_atom_t atom(const char* name)
    {
        auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), nullptr);
        const xcb_atom_t a = r ? r->atom : 0;
        free(r);
        return a;
    }
    void text(xcb_window_t w, xcb_atom_t property, const std::string& value, xcb_atom_t type = XCB_ATOM_STRING)
    {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 8, value.size(), value.data());
    }
    xcb_window_t window()
    {
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, 10, 10, 50, 50, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        return w;
    }
    void pid(xcb_window_t w, uint32_t pid)
    {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    }
    void dock(xcb_window_t w)
    {
        const xcb_atom_t type = atom("_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &type);
    }
    void show(xcb_window_t w)
    {
        xcb_map_window(c, w);
        xcb_aux_sync();
    }
    void xcb_aux_sync() { free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

    xcb_connection_t* c;
    xcb_window_t root;
};

std::optional<RunningApp> find(const std::vector<RunningApp>& apps, int32_t pid)
{
    for (const auto& a : apps)
        if (a.processIdentifier == pid)
            return a;
    return std::nullopt;
}

// The application's windows in the published value, front-most first.
std::vector<uint32_t> windowsOf(X11Workspace& workspace, int32_t app)
{
    const DesktopApp* a = workspace.state()->app(app);
    return a ? a->windows : std::vector<uint32_t> {};
}

// Runs the event loop until `event` is announced or three seconds pass.
bool announced(std::vector<WorkspaceEvent>& seen, WorkspaceEvent event)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (std::find(seen.begin(), seen.end(), event) != seen.end())
            return true;
    }
    return false;
}

TEST(X11Workspace, AttributesWindowsToProcessesAndAnnouncesChanges)
{
    testing::PrivateDisplay display;
    if (!getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    // Connected first, so the server is up and stays up for the workspace.
    Display x;
    X11Workspace workspace;
    ASSERT_TRUE(workspace.connected());
    std::vector<WorkspaceEvent> seen;
    workspace.setObserver([&](const DesktopChange& c) { seen.insert(seen.end(), c.events.begin(), c.events.end()); });
    workspace.state()->runningApplications();

    char host[256] = {};
    gethostname(host, sizeof host - 1);
    Child background({"sleep", "300"});
    Child unnamed({"sleep", "301"});

    // Our own normal window, named by its desktop entry's StartupWMClass.
    const xcb_window_t own = x.window();
    x.pid(own, getpid());
    x.text(own, XCB_ATOM_WM_CLASS, std::string("probe\0TolvaneProbe\0", 19));
    // A dock-type window only: its process is an accessory.
    const xcb_window_t dock = x.window();
    x.pid(dock, background.pid());
    x.dock(dock);
    // No _NET_WM_PID: found through WM_COMMAND on this host.
    const xcb_window_t commanded = x.window();
    x.text(commanded, XCB_ATOM_WM_COMMAND,
           std::string("sleep\0"
                       "301\0",
                       10));
    x.text(commanded, XCB_ATOM_WM_CLIENT_MACHINE, host);
    // From another machine: its process id means nothing here.
    const xcb_window_t foreign = x.window();
    x.pid(foreign, unnamed.pid());
    x.text(foreign, XCB_ATOM_WM_CLIENT_MACHINE, "elsewhere.example");
    for (xcb_window_t w : {own, dock, commanded, foreign})
        x.show(w);

    ASSERT_TRUE(announced(seen, WorkspaceEvent::Launch));
    auto apps = workspace.state()->runningApplications();
    const auto mine = find(apps, getpid());
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->bundleIdentifier, "tolvane-probe.desktop");
    EXPECT_EQ(mine->bundlePath, TABULO_TEST_DATA "/applications/tolvane-probe.desktop");
    EXPECT_EQ(mine->localizedName, "探针");
    EXPECT_EQ(mine->activationPolicy, ActivationPolicy::Regular);

    const auto accessory = find(apps, background.pid());
    ASSERT_TRUE(accessory);
    EXPECT_EQ(accessory->activationPolicy, ActivationPolicy::Accessory);
    EXPECT_EQ(accessory->bundleIdentifier, "");
    EXPECT_EQ(accessory->localizedName, "sleep");
    EXPECT_TRUE(accessory->bundlePath.ends_with("/sleep"));

    const auto byCommand = find(apps, unnamed.pid());
    ASSERT_TRUE(byCommand);
    EXPECT_EQ(byCommand->activationPolicy, ActivationPolicy::Regular);
    // The foreign window names the same number, but it is not that process's window.
    EXPECT_EQ(windowsOf(workspace, unnamed.pid()), (std::vector<uint32_t> {commanded}));

    // Launch order is kept: the earlier process stays first whatever the stacking.
    const auto position = [&](int32_t pid) {
        return std::find_if(apps.begin(), apps.end(), [&](const RunningApp& a) { return a.processIdentifier == pid; })
            - apps.begin();
    };
    EXPECT_LT(position(getpid()), position(background.pid()));

    ASSERT_TRUE(workspace.activate(unnamed.pid()));
    QElapsedTimer clock;
    clock.start();
    while (workspace.state()->activeApp != unnamed.pid() && clock.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(workspace.state()->activeApp, unnamed.pid());

    seen.clear();
    xcb_destroy_window(x.c, dock);
    x.xcb_aux_sync();
    ASSERT_TRUE(announced(seen, WorkspaceEvent::Terminate));
    EXPECT_FALSE(find(workspace.state()->runningApplications(), background.pid()));
}

// Runs the event loop like a strip that repaints all the time: the list is read between the
// server's events and the batch that announces them.
bool announcedWhileReading(X11Workspace& workspace, std::vector<WorkspaceEvent>& seen, WorkspaceEvent event)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        workspace.state()->runningApplications();
        if (std::find(seen.begin(), seen.end(), event) != seen.end())
            return true;
    }
    return false;
}

TEST(X11Workspace, ReadingTheListDoesNotSwallowNotifications)
{
    testing::PrivateDisplay display;
    if (!getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    // Connected first, so the server is up and stays up for the workspace.
    Display x;
    X11Workspace workspace;
    ASSERT_TRUE(workspace.connected());
    std::vector<WorkspaceEvent> seen;
    workspace.setObserver([&](const DesktopChange& c) { seen.insert(seen.end(), c.events.begin(), c.events.end()); });
    workspace.state()->runningApplications();
    // Whatever the first reading announces (windows left by earlier tests) is not this window's.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        workspace.state()->runningApplications();
    }
    seen.clear();

    Child app({"sleep", "302"});
    const xcb_window_t w = x.window();
    x.pid(w, app.pid());
    x.show(w);
    EXPECT_TRUE(announcedWhileReading(workspace, seen, WorkspaceEvent::Launch));
    EXPECT_TRUE(find(workspace.state()->runningApplications(), app.pid()));

    seen.clear();
    xcb_destroy_window(x.c, w);
    x.xcb_aux_sync();
    EXPECT_TRUE(announcedWhileReading(workspace, seen, WorkspaceEvent::Terminate));
    EXPECT_FALSE(find(workspace.state()->runningApplications(), app.pid()));
}

// Runs the event loop until `done` holds or three seconds pass.
template <class F>
bool eventually(X11Workspace& workspace, F done)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (done(workspace.state()->runningApplications()))
            return true;
    }
    return false;
}

const RunningApp* named(const std::vector<RunningApp>& apps, const std::string& name)
{
    for (const auto& a : apps)
        if (a.localizedName == name)
            return &a;
    return nullptr;
}

TEST(X11Workspace, GroupsWindowsByApplicationNotByTheNumberTheyName)
{
    testing::PrivateDisplay display;
    if (!getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    Display x;
    X11Workspace workspace;
    ASSERT_TRUE(workspace.connected());
    workspace.state()->runningApplications();

    // Two sandboxed programs that both say pid 2, which is no process of ours here.
    const xcb_window_t first = x.window(), second = x.window();
    x.pid(first, 2);
    x.text(first, XCB_ATOM_WM_CLASS, std::string("gimp-2.10\0Gimp-2.10\0", 20));
    x.pid(second, 2);
    x.text(second, XCB_ATOM_WM_CLASS, std::string("telegram-desktop\0TelegramDesktop\0", 33));
    // Two xlogo windows: no _NET_WM_PID, no command to find a process by.
    const xcb_window_t logo = x.window(), otherLogo = x.window();
    for (xcb_window_t w : {logo, otherLogo})
        x.text(w, XCB_ATOM_WM_CLASS, std::string("xlogo\0XLogo\0", 12));
    // A window whose class changes after it maps, as LibreOffice's do.
    const xcb_window_t changing = x.window();
    x.text(changing, XCB_ATOM_WM_CLASS, std::string("soffice\0Soffice\0", 16));
    for (xcb_window_t w : {first, second, logo, otherLogo, changing})
        x.show(w);

    ASSERT_TRUE(eventually(workspace, [](const std::vector<RunningApp>& apps) {
        return named(apps, "Gimp-2.10") && named(apps, "TelegramDesktop") && named(apps, "XLogo")
            && named(apps, "Soffice");
    }));
    auto apps = workspace.state()->runningApplications();
    const RunningApp* gimp = named(apps, "Gimp-2.10");
    const RunningApp* telegram = named(apps, "TelegramDesktop");
    EXPECT_NE(gimp->processIdentifier, telegram->processIdentifier);
    EXPECT_LT(gimp->processIdentifier, 0) << "no process of this machine stands for it";
    EXPECT_EQ(windowsOf(workspace, gimp->processIdentifier), (std::vector<uint32_t> {first}));
    const RunningApp* logos = named(apps, "XLogo");
    // Front-most first: the later window was mapped above the earlier one.
    EXPECT_EQ(windowsOf(workspace, logos->processIdentifier), (std::vector<uint32_t> {otherLogo, logo}));

    x.text(changing, XCB_ATOM_WM_CLASS, std::string("probe\0TolvaneProbe\0", 19));
    x.xcb_aux_sync();
    ASSERT_TRUE(eventually(
        workspace, [](const std::vector<RunningApp>& now) { return !named(now, "Soffice") && named(now, "探针"); }));
    apps = workspace.state()->runningApplications();
    const RunningApp* probe = named(apps, "探针");
    EXPECT_EQ(probe->bundleIdentifier, "tolvane-probe.desktop");
    // Other tests on the shared display may show windows of the same entry: this one must be among them.
    const auto probeWindows = windowsOf(workspace, probe->processIdentifier);
    EXPECT_NE(std::find(probeWindows.begin(), probeWindows.end(), changing), probeWindows.end());
    for (xcb_window_t w : {first, second, logo, otherLogo, changing})
        xcb_destroy_window(x.c, w);
    x.xcb_aux_sync();
}

// Window properties are whatever bytes a client wrote. Such a window is listed beside a normal
// one with texts that are valid UTF-8: STRING values that are not UTF-8 read as the ICCCM's
// Latin-1, other invalid bytes as U+FFFD. Once, one such class made every snapshot fail.
TEST(X11Workspace, WindowTextsThatAreNotUtf8AreMendedWhereTheyAreRead)
{
    testing::PrivateDisplay display;
    if (!getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    Display x;
    auto reader = makeX11ClientWindows();
    X11Workspace workspace;
    ASSERT_TRUE(reader->connected());
    ASSERT_TRUE(workspace.connected());
    workspace.state()->runningApplications();

    const xcb_atom_t utf8 = x.atom("UTF8_STRING");
    const xcb_window_t utf8Bytes = x.window(), latin1 = x.window(), normal = x.window();
    x.text(utf8Bytes, XCB_ATOM_WM_CLASS, std::string("bad\xff\0Bad\xfe\xff\0", 11), utf8);
    x.text(utf8Bytes, x.atom("_NET_WM_NAME"), "title \xc3(", utf8);
    x.text(utf8Bytes, XCB_ATOM_WM_NAME, "old \xff");
    x.text(latin1, XCB_ATOM_WM_CLASS, std::string("caf\xe9\0Caf\xe9\0", 10));
    x.text(latin1, XCB_ATOM_WM_NAME, "na\xefve");
    x.text(normal, XCB_ATOM_WM_CLASS, std::string("xlogo\0XLogo\0", 12));
    for (xcb_window_t w : {utf8Bytes, latin1, normal})
        x.show(w);

    const auto byId = [&](xcb_window_t id) -> const ClientWindow* {
        for (const ClientWindow& w : reader->windows())
            if (w.window == id)
                return &w;
        return nullptr;
    };
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 3000 && !(byId(utf8Bytes) && byId(latin1) && byId(normal))) {
        reader->drain();
        usleep(20000);
    }
    ASSERT_TRUE(byId(utf8Bytes) && byId(latin1) && byId(normal));
    EXPECT_EQ(byId(utf8Bytes)->identity.instance, "bad\uFFFD");
    EXPECT_EQ(byId(utf8Bytes)->identity.windowClass, "Bad\uFFFD\uFFFD");
    EXPECT_EQ(byId(utf8Bytes)->identity.title, "title \uFFFD(");
    EXPECT_EQ(byId(latin1)->identity.windowClass, "Caf\u00e9");
    EXPECT_EQ(byId(latin1)->identity.title, "na\u00efve");
    EXPECT_EQ(byId(normal)->identity.windowClass, "XLogo");

    ASSERT_TRUE(eventually(workspace, [](const std::vector<RunningApp>& apps) {
        return named(apps, "Bad\uFFFD\uFFFD") && named(apps, "Caf\u00e9") && named(apps, "XLogo");
    }));
    // What the snapshot sends of them encodes.
    for (const RunningApp& app : workspace.state()->runningApplications()) {
        EXPECT_TRUE(base::isValidUtf8(app.localizedName) && base::isValidUtf8(app.bundlePath)
                    && base::isValidUtf8(app.bundleIdentifier))
            << app.processIdentifier;
        EXPECT_NO_THROW(AppEntry::fromRunning(app).toJson().dump());
    }
    for (xcb_window_t w : {utf8Bytes, latin1, normal})
        xcb_destroy_window(x.c, w);
    x.xcb_aux_sync();
}

// Reading titles (for a card) brings along events that were waiting on the socket; the window
// that mapped meanwhile is announced without waiting for some other event of the server.
TEST(X11Workspace, AWindowThatMapsWhileTitlesAreReadIsAnnounced)
{
    testing::PrivateDisplay display;
    if (!getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    Display x;
    X11Workspace workspace;
    ASSERT_TRUE(workspace.connected());
    std::vector<WorkspaceEvent> seen;
    workspace.setObserver([&](const DesktopChange& c) { seen.insert(seen.end(), c.events.begin(), c.events.end()); });
    workspace.state()->runningApplications();

    Child first({"sleep", "302"});
    const xcb_window_t titled = x.window();
    x.pid(titled, first.pid());
    x.show(titled);
    ASSERT_TRUE(announced(seen, WorkspaceEvent::Launch));
    // A new title waits to be read when the windows are next asked for.
    x.text(titled, XCB_ATOM_WM_NAME, "renamed");
    x.xcb_aux_sync();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    seen.clear();

    Child second({"sleep", "303"});
    const xcb_window_t late = x.window();
    x.pid(late, second.pid());
    x.show(late);
    // The map's events are on the socket ahead of the title's reply.
    const std::vector<ClientWindow> windows = workspace.clientWindows();
    const auto it =
        std::find_if(windows.begin(), windows.end(), [&](const ClientWindow& w) { return w.window == titled; });
    ASSERT_NE(it, windows.end());
    EXPECT_EQ(it->identity.title, "renamed");
    EXPECT_TRUE(announced(seen, WorkspaceEvent::Launch));
    EXPECT_TRUE(find(workspace.state()->runningApplications(), second.pid()));
    for (xcb_window_t w : {titled, late})
        xcb_destroy_window(x.c, w);
    x.xcb_aux_sync();
}

// With a worker, /proc is read there: a window known only by its command joins once its process
// is found, in one announcement.
TEST(X11Workspace, ProcessesAreReadOnTheWorker)
{
    testing::PrivateDisplay display;
    if (!getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    Display x;
    std::unique_ptr<Worker> worker = makeThreadWorker("test-worker");
    X11Workspace workspace(nullptr, worker.get());
    ASSERT_TRUE(workspace.connected());
    std::vector<WorkspaceEvent> seen;
    workspace.setObserver([&](const DesktopChange& c) { seen.insert(seen.end(), c.events.begin(), c.events.end()); });
    workspace.state()->runningApplications();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    seen.clear();

    char host[256] = {};
    gethostname(host, sizeof host - 1);
    // A command no other test runs: the window is attributed only when exactly one process matches.
    Child commanded({"sleep", "3141"});
    const xcb_window_t w = x.window();
    x.text(w, XCB_ATOM_WM_COMMAND,
           std::string("sleep\0"
                       "3141\0",
                       11));
    x.text(w, XCB_ATOM_WM_CLIENT_MACHINE, host);
    // Its properties are read before it maps, as a client's usually are: a window whose command
    // comes only later first counts as an application of its own.
    x.xcb_aux_sync();
    settle.restart();
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    seen.clear();
    x.show(w);
    ASSERT_TRUE(announced(seen, WorkspaceEvent::Launch));
    const auto app = find(workspace.state()->runningApplications(), commanded.pid());
    ASSERT_TRUE(app);
    EXPECT_TRUE(app->bundlePath.ends_with("/sleep"));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), WorkspaceEvent::Launch), 1);
    xcb_destroy_window(x.c, w);
    x.xcb_aux_sync();
}

TEST(X11Workspace, WithoutADisplayTheListIsEmpty)
{
    X11Workspace workspace(":4711");
    EXPECT_FALSE(workspace.connected());
    EXPECT_TRUE(workspace.state()->runningApplications().empty());
    EXPECT_EQ(workspace.state()->activeApp, 0);
}

} // namespace
} // namespace tabulo

namespace tabulo {
namespace {

TEST(X11Workspace, AWindowAsksForAttentionUntilItIsActivated)
{
    testing::PrivateDisplay display;
    if (!getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    Display x;
    X11Workspace workspace;
    ASSERT_TRUE(workspace.connected());
    std::vector<WorkspaceEvent> seen;
    workspace.setObserver([&](const DesktopChange& c) { seen.insert(seen.end(), c.events.begin(), c.events.end()); });
    Child app({"sleep", "303"});
    const xcb_window_t w = x.window();
    x.pid(w, app.pid());
    x.show(w);
    ASSERT_TRUE(eventually(workspace, [&](const auto& apps) { return find(apps, app.pid()).has_value(); }));
    const int32_t pid = find(workspace.state()->runningApplications(), app.pid())->processIdentifier;
    EXPECT_FALSE(workspace.state()->wantsAttention(pid));

    const auto state = [&](std::vector<xcb_atom_t> atoms) {
        xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, w, x.atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, atoms.size(),
                            atoms.data());
        x.xcb_aux_sync();
    };
    const auto urgency = [&](bool urgent) {
        const uint32_t hints[9] = {urgent ? 1u << 8 : 0u};
        xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
        x.xcb_aux_sync();
    };
    const auto asks = [&] {
        return eventually(workspace, [&](const auto&) { return workspace.state()->wantsAttention(pid); });
    };
    const auto quiet = [&] {
        return eventually(workspace, [&](const auto&) { return !workspace.state()->wantsAttention(pid); });
    };

    seen.clear();
    state({x.atom("_NET_WM_STATE_DEMANDS_ATTENTION")});
    EXPECT_TRUE(announced(seen, WorkspaceEvent::Attention));
    EXPECT_TRUE(workspace.state()->wantsAttention(pid));
    state({});
    EXPECT_TRUE(quiet());

    urgency(true);
    EXPECT_TRUE(asks()) << "the urgency hint asks too";
    // Activated while asking: quiet, though the hint stays set, until it is set anew. Without a
    // window manager no event follows a change of focus: a title's change makes the reader look.
    const auto activate = [&](int32_t process, xcb_window_t window) {
        EXPECT_TRUE(workspace.activate(process));
        x.text(window, XCB_ATOM_WM_NAME, "activated");
        x.xcb_aux_sync();
    };
    activate(pid, w);
    EXPECT_TRUE(quiet());
    Child other({"sleep", "304"});
    const xcb_window_t w2 = x.window();
    x.pid(w2, other.pid());
    x.show(w2);
    ASSERT_TRUE(eventually(workspace, [&](const auto& apps) { return find(apps, other.pid()).has_value(); }));
    activate(find(workspace.state()->runningApplications(), other.pid())->processIdentifier, w2);
    urgency(false);
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        workspace.state()->runningApplications();
    }
    EXPECT_FALSE(workspace.state()->wantsAttention(pid));
    urgency(true);
    EXPECT_TRUE(asks());
    xcb_destroy_window(x.c, w2);
    xcb_destroy_window(x.c, w);
    x.xcb_aux_sync();
}

} // namespace
} // namespace tabulo

namespace tabulo {
namespace {

// The real workspace under the controller: one new window is one published change and one
// refresh of the strip, whatever number of properties, maps and restackings it took.
TEST(X11Workspace, OneNewWindowMakesOneRefreshOfTheStrip)
{
    testing::PrivateDisplay display;
    if (!getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    Display x;
    testing::FakePlatform fake {};
    ControllerPlatform platform = testing::fakePlatform(fake);
    auto real = std::make_unique<X11Workspace>();
    X11Workspace* workspace = real.get();
    ASSERT_TRUE(workspace->connected());
    platform.workspace = std::move(real);
    NativeController controller(std::move(platform));
    controller.start();
    const auto settle = [] {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 400)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    settle();
    const uint64_t before = controller.refreshCount();

    Child client({"sleep", "3142"});
    const xcb_window_t w = x.window();
    x.pid(w, client.pid());
    x.text(w, XCB_ATOM_WM_CLASS, std::string("refresh-probe\0RefreshProbe\0", 28));
    x.text(w, XCB_ATOM_WM_NAME, "one window");
    x.show(w);
    // Without a window manager the focus says which window is active: launched and activated at once.
    xcb_set_input_focus(x.c, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
    x.xcb_aux_sync();
    QElapsedTimer clock;
    clock.start();
    while (controller.refreshCount() == before && clock.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Later properties of the same window (its title again, a restack) come and go meanwhile.
    x.text(w, XCB_ATOM_WM_NAME, "one window, renamed");
    x.xcb_aux_sync();
    settle();
    EXPECT_EQ(controller.refreshCount(), before + 1);
    const StripState& shown = controller.strip()->state();
    EXPECT_TRUE(std::any_of(shown.items.begin(), shown.items.end(),
                            [](const StripItem& item) { return item.entry.id == "RefreshProbe" && item.active; }));
    const auto running = controller.snapshot()["running"];
    EXPECT_TRUE(std::any_of(running.begin(), running.end(), [](const nlohmann::json& app) {
        return app["id"] == "RefreshProbe";
    })) << running.dump();
    controller.stop();
    xcb_destroy_window(x.c, w);
    x.xcb_aux_sync();
}

// A reader without processes (a Wayland compositor's): app_id as identity, no pid, no command.
class ListedWindows final : public ClientWindows {
public:
    bool connected() const override { return true; }
    int fileDescriptor() const override { return -1; }
    void setNotify(std::function<void()> arrived) override { notify = std::move(arrived); }
    WindowChanges drain() override { return std::exchange(pending, {}); }
    const std::vector<ClientWindow>& windows() override { return list; }
    uint32_t activeWindow() const override { return active; }
    uint32_t desktop() const override { return 0; }
    void activate(uint32_t window) override { active = window; }
    void switchDesktop(uint32_t) override { }

    // Bottom to top.
    std::vector<ClientWindow> list;
    uint32_t active = 0;
    WindowChanges pending;
    std::function<void()> notify;
};

ClientWindow toplevel(uint32_t id, const std::string& appId, const std::string& title, bool minimised = false)
{
    ClientWindow w;
    w.window = id;
    w.identity.windowClass = appId;
    w.identity.title = title;
    w.normal = true;
    w.hidden = minimised;
    w.identityVersion = 1;
    return w;
}

TEST(DesktopWorkspace, AnyReaderPlugsInAndWindowsWithoutProcessesGroupByIdentity)
{
    auto reader = std::make_unique<ListedWindows>();
    ListedWindows* windows = reader.get();
    windows->list = {toplevel(1, "org.example.Tolvane.Editor", "notes.txt"),
                     toplevel(2, "org.example.Tolvane.Viewer", "photo.png"),
                     toplevel(3, "org.example.Tolvane.Editor", "todo.txt", true)};
    windows->active = 2;
    DesktopWorkspace workspace(std::move(reader), nullptr, nullptr);
    std::vector<DesktopChange> changes;
    workspace.setObserver([&](const DesktopChange& c) { changes.push_back(c); });

    const DesktopValue first = workspace.state();
    ASSERT_EQ(first->apps.size(), 2u);
    const DesktopApp& editor =
        first->apps[0].app.bundleIdentifier == "org.example.Tolvane.Editor" ? first->apps[0] : first->apps[1];
    EXPECT_EQ(editor.app.activationPolicy, ActivationPolicy::Regular);
    EXPECT_EQ(editor.windows, (std::vector<uint32_t> {3, 1})) << "front-most first";
    EXPECT_TRUE(editor.processes.empty());
    EXPECT_LT(editor.app.processIdentifier, 0) << "a stand-in number: no process is known";
    EXPECT_EQ(first->window(3)->state, WindowState::Minimised);
    EXPECT_EQ(first->window(3)->process, 0);
    EXPECT_EQ(first->window(1)->identity.title, "notes.txt");
    EXPECT_EQ(first->activeApp, first->window(2)->app);

    // The reader tells of a change; the batch publishes one value with what it means.
    windows->active = 1;
    windows->list[0].identity.title = "notes.txt — edited";
    windows->pending.active = true;
    ASSERT_TRUE(windows->notify);
    windows->notify();
    QElapsedTimer clock;
    clock.start();
    while (changes.empty() && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].events, (std::vector<WorkspaceEvent> {WorkspaceEvent::Activate}));
    EXPECT_EQ(changes[0].state->activeApp, editor.app.processIdentifier);
    EXPECT_EQ(changes[0].state->window(1)->identity.title, "notes.txt — edited");
    EXPECT_EQ(workspace.state(), changes[0].state) << "the value is the one published";
    EXPECT_TRUE(workspace.activate(editor.app.processIdentifier));
}

} // namespace
} // namespace tabulo

namespace tabulo {
namespace {

// While a card shows titles they are published as they change, with no notification (the strip
// does not show them); otherwise a new title waits for the next other change.
TEST(X11Workspace, FollowedTitlesArePublishedAlone)
{
    testing::PrivateDisplay display;
    if (!getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    Display x;
    X11Workspace workspace;
    ASSERT_TRUE(workspace.connected());
    std::vector<DesktopChange> changes;
    workspace.setObserver([&](const DesktopChange& c) { changes.push_back(c); });
    workspace.state();
    Child client({"sleep", "3143"});
    const xcb_window_t w = x.window();
    x.pid(w, client.pid());
    x.text(w, XCB_ATOM_WM_NAME, "first");
    x.show(w);
    const auto settle = [] {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    settle();
    ASSERT_FALSE(changes.empty());

    changes.clear();
    x.text(w, XCB_ATOM_WM_NAME, "second");
    x.xcb_aux_sync();
    settle();
    EXPECT_TRUE(changes.empty()) << "nobody shows titles: nothing to publish";

    workspace.followTitles(true);
    x.text(w, XCB_ATOM_WM_NAME, "third");
    x.xcb_aux_sync();
    settle();
    ASSERT_FALSE(changes.empty());
    EXPECT_TRUE(changes.back().events.empty());
    ASSERT_NE(changes.back().state->window(w), nullptr);
    EXPECT_EQ(changes.back().state->window(w)->identity.title, "third");
    workspace.followTitles(false);
    xcb_destroy_window(x.c, w);
    x.xcb_aux_sync();
}

} // namespace
} // namespace tabulo
