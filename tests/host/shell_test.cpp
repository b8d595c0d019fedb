// The Qt/X11 shell's pieces: run-on-main-and-wait, dialogs, accelerators, the autostart entry
// and the single-instance hand-over.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "host/shell/accelerator.h"
#include "host/shell/autostart.h"
#include "host/shell/display_platform.h"
#include "host/shell/main_queue.h"
#include "host/shell/message_box.h"
#include "host/shell/session_bus.h"
#include "host/shell/single_instance.h"
#include "tests/config/support/temp_dir.h"
#include "tests/support/private_bus.h"

namespace {

using Lock = host::SingleInstance::LockResult;

// Spins the event loop until `done` or a generous limit.
template <class F>
bool spinUntil(F done, int limitMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    // Events are handled in rounds of at most about 10 ms, with the condition tested between them.
    // A single round may overrun the limit, which is therefore a lower bound on the waiting time.
    while (!done() && timer.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more, so a condition that became true in the last round still counts as met.
    return done();
}

} // namespace

TEST(MainQueue, RunsBackgroundWorkOnTheMainThreadAndWaits)
{
    host::MainQueue queue;
    const auto mainId = std::this_thread::get_id();
    std::atomic<bool> finished = false;
    std::thread::id ranOn;
    bool accepted = false;
    // The worker blocks until this thread's loop has run its work. Joining it before spinning the
    // loop would wait forever.
    std::thread worker([&] {
        accepted = queue.runAndWait([&] { ranOn = std::this_thread::get_id(); });
        finished = true;
    });
    ASSERT_TRUE(spinUntil([&] { return finished.load(); }));
    // `ranOn` and `accepted` are plain variables written on different threads; they are read only
    // after the join.
    worker.join();
    EXPECT_TRUE(accepted);
    EXPECT_EQ(ranOn, mainId);

    bool direct = false;
    // Queuing the work and waiting for it here would never end, because the waiting thread is the
    // one that has to run it.
    EXPECT_TRUE(queue.runAndWait([&] { direct = true; })) << "on the main thread it runs at once";
    EXPECT_TRUE(direct);
}

TEST(MainQueue, ClosingReleasesWaitersWithoutRunningTheirWork)
{
    host::MainQueue queue;
    std::atomic<int> ran = 0;
    std::atomic<int> refused = 0;
    std::vector<std::thread> workers;
    for (int i = 0; i < 3; ++i)
        workers.emplace_back([&] {
            if (!queue.runAndWait([&] { ++ran; }))
                ++refused;
        });
    // The loop is not spun: the work stays queued until close releases it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // A worker that is slower than the 50 ms and calls after the close is refused as well, so the
    // count of 3 doesn't depend on the timing.
    queue.close();
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(refused.load(), 3);
    // Gives anything still queued a chance to run. Released work must be gone, since the caller
    // that waited for it has already moved on.
    QCoreApplication::processEvents();
    EXPECT_EQ(ran.load(), 0);

    // Calls made after the close return false at once; nobody would be left to release them.
    std::thread late([&] { EXPECT_FALSE(queue.runAndWait([&] { ++ran; })); });
    late.join();
    EXPECT_EQ(ran.load(), 0);
}

TEST(MessageBox, ButtonsKeepTheirOrderAndTheCancelButtonAnswersEscape)
{
    // The last two numbers are indexes into the button list: first the default button, then the
    // one that answers Escape. Here both are the cancel button.
    host::MessageDialog dialog {"warning", "退出砚舟？", "退出砚舟？", "细节", {"取消", "保持隐藏并退出"}, 0, 0};
    auto box = host::buildMessageBox(dialog);
    EXPECT_EQ(box->windowTitle(), "退出砚舟？");
    EXPECT_EQ(box->text(), "退出砚舟？");
    EXPECT_EQ(box->informativeText(), "细节");
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    ASSERT_TRUE(box->defaultButton());
    EXPECT_EQ(box->defaultButton()->text(), "取消");
    ASSERT_TRUE(box->escapeButton());
    EXPECT_EQ(box->escapeButton()->text(), "取消");

    // Buttons left to right as given.
    box->show();
    // The buttons get their final positions only once the dialog is shown and its events are
    // handled, so this has to come before the sort.
    QCoreApplication::processEvents();
    auto buttons = box->findChildren<QPushButton*>();
    // Sorted by position on the screen, because findChildren says nothing about the order from
    // left to right.
    std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) {
        return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
    });
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), "取消");
    EXPECT_EQ(buttons[1]->text(), "保持隐藏并退出");
    box->hide();

    // `act` answers the open dialog, and `expected` is the index of the chosen button in the
    // dialog's list, not a Qt button code.
    struct Case {
        const char* name;
        std::function<void(QMessageBox&)> act;
        int expected;
    };
    const std::vector<Case> cases = {
        {"second button",
         [](QMessageBox& b) {
             for (QAbstractButton* button : b.buttons())
                 if (button->text() == "保持隐藏并退出")
                     button->click();
         },
         1},
        {"escape", [](QMessageBox& b) { b.reject(); }, 0},
        {"the Escape key", [](QMessageBox& b) { QTest::keyClick(&b, Qt::Key_Escape); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh box for each row, so an earlier answer can't carry over into the next run.
        auto modal = host::buildMessageBox(dialog);
        // Has to be set up first, because runMessageBox blocks until the dialog is answered. The
        // timer fires once the dialog's own event loop turns. With the box as its context it is
        // dropped should the box be destroyed before that.
        QTimer::singleShot(0, modal.get(), [&] { c.act(*modal); });
        EXPECT_EQ(host::runMessageBox(*modal, dialog), c.expected);
    }

    // Escape answers the cancel button also when another one is the default.
    host::MessageDialog leaning {"warning", "隐藏 Dock？", "隐藏 Dock？", "", {"取消", "隐藏"}, 1, 0};
    auto leaningBox = host::buildMessageBox(leaning);
    QTimer::singleShot(0, leaningBox.get(), [&] { QTest::keyClick(leaningBox.get(), Qt::Key_Escape); });
    EXPECT_EQ(host::runMessageBox(*leaningBox, leaning), 0);

    // With no button texts the box still gets one button, so it can be closed, and the answer is
    // index 0.
    host::MessageDialog error {"error", "砚舟无法启动", "坏了", "", {}, 0, 0};
    auto single = host::buildMessageBox(error);
    EXPECT_EQ(single->icon(), QMessageBox::Critical);
    EXPECT_EQ(single->buttons().size(), 1);
    // Accepting the dialog without clicking its button must lead to the same answer, 0.
    QTimer::singleShot(0, single.get(), [&] { single->accept(); });
    EXPECT_EQ(host::runMessageBox(*single, error), 0);
}

// CommandOrControl and Cmd both become Control, and modifiers may come in a different order. An
// unknown modifier such as Hyper, or a missing key after the plus, gives no value at all and not a
// partial combination.
TEST(Accelerator, OriginalTextsMapToControl)
{
    const std::vector<std::pair<std::string, std::optional<QKeyCombination>>> cases = {
        {"CommandOrControl+Alt+Space", QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_Space)},
        {"CommandOrControl+,", QKeyCombination(Qt::ControlModifier, Qt::Key_Comma)},
        {"Shift+Cmd+Q", QKeyCombination(Qt::ShiftModifier | Qt::ControlModifier, Qt::Key_Q)},
        {"Hyper+Space", std::nullopt},
        {"Ctrl+", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(host::parseAccelerator(text), expected) << text;
}

// With only DISPLAY set, the choice is xcb without asking the compositor. With a Wayland display
// its globals decide: sway's list gives wayland, otherwise xcb is used if DISPLAY is set, and
// nothing is chosen if it isn't. TABULO_SESSION overrides this, and a QT_QPA_PLATFORM that is
// already set leaves Qt's choice alone.
TEST(DisplayPlatform, TheSessionRulePicksQtsPlatformUnlessTheUserDid)
{
    const std::vector<std::string> sway = {"wl_compositor", "zwlr_layer_shell_v1", "zwlr_foreign_toplevel_manager_v1"};
    const std::vector<std::string> mutter = {"wl_compositor", "xdg_wm_base", "zxdg_output_manager_v1"};
    struct Case {
        const char* name;
        std::map<std::string, std::string> environment;
        std::vector<std::string> globals;
        // No value means that the program doesn't pick a platform and leaves it to Qt.
        std::optional<std::string> plugin;
        bool asksCompositor;
        // Set when the compositor answered but lacks the needed globals and X11 is used instead. A
        // compositor that doesn't answer gives the same plugin without this flag.
        bool onlyX11Programs = false;
    };
    const Case cases[] = {
        {"X11 session", {{"DISPLAY", ":0"}}, {}, "xcb", false},
        {"sway with XWayland", {{"DISPLAY", ":1"}, {"WAYLAND_DISPLAY", "wayland-0"}}, sway, "wayland", true},
        {"sway without XWayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, sway, "wayland", true},
        {"GNOME: XWayland", {{"DISPLAY", ":1"}, {"WAYLAND_DISPLAY", "wayland-0"}}, mutter, "xcb", true, true},
        {"compositor not answering", {{"DISPLAY", ":1"}, {"WAYLAND_DISPLAY", "wayland-0"}}, {}, "xcb", true},
        {"X11 forced on sway",
         {{"DISPLAY", ":1"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"TABULO_SESSION", "x11"}},
         sway,
         "xcb",
         false},
        {"Wayland forced",
         {{"DISPLAY", ":1"}, {"WAYLAND_DISPLAY", "w"}, {"TABULO_SESSION", "wayland"}},
         {"zwlr_layer_shell_v1"},
         "wayland",
         true},
        {"platform chosen by the user",
         {{"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "offscreen"}},
         sway,
         std::nullopt,
         false},
        {"GNOME without XWayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, mutter, std::nullopt, true},
        {"empty DISPLAY", {{"DISPLAY", ""}}, {}, std::nullopt, false},
        {"nothing at all", {}, {}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        // Keeps an unset variable apart from an empty one. The row with the empty DISPLAY needs
        // that: it must come out like a session without any display.
        const auto lookup = [&](const std::string& name) -> std::optional<std::string> {
            const auto found = c.environment.find(name);
            if (found == c.environment.end())
                return std::nullopt;
            return found->second;
        };
        bool asked = false;
        // Notes that it was called. Asking a compositor means connecting to it, so rows that can
        // be decided from the environment alone must not get here.
        const auto globals = [&] {
            asked = true;
            return c.globals;
        };
        const host::DisplayChoice choice = host::chooseDisplay(lookup, globals);
        EXPECT_EQ(choice.plugin, c.plugin) << c.name;
        EXPECT_EQ(choice.onlyX11Programs, c.onlyX11Programs) << c.name;
        EXPECT_EQ(asked, c.asksCompositor) << c.name;
    }
}

// Two layers of escaping add up. Inside quotes the characters $, ` and " as well as the backslash
// get a backslash, and then each backslash is doubled for the file. So $ ends up as \\$ and a
// single backslash as four. A space only needs the quotes, % is doubled because it starts a field
// code, and a path with a line break gets no value.
TEST(Autostart, ExecValueIsQuotedByTheDesktopEntryRules)
{
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"/opt/Tolvane.app/Contents/MacOS/tabulo", "/opt/Tolvane.app/Contents/MacOS/tabulo"},
        {"/home/u/My Apps/tabulo", "\"/home/u/My Apps/tabulo\""},
        {"/a/$x`y\"z/tabulo", R"("/a/\\$x\\`y\\"z/tabulo")"},
        {"/a\\b/tabulo", R"("/a\\\\b/tabulo")"},
        {"/100%/tabulo", "/100%%/tabulo"},
        {"/line\nbreak", std::nullopt},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(host::desktopExecValue(path), expected) << path;
}

TEST(Autostart, EnableWritesTheEntryAndDisableRemovesIt)
{
    TempDir dir;
    // The path contains a space, so the entry written below has to show the quoting of Exec.
    host::Autostart autostart(dir.file("autostart"), "/opt/My Apps/Tolvane.app/Contents/MacOS/tabulo");
    EXPECT_FALSE(autostart.enabled());
    EXPECT_TRUE(autostart.setEnabled(false)) << "disabling an absent entry succeeds";

    ASSERT_TRUE(autostart.setEnabled(true));
    EXPECT_TRUE(autostart.enabled());
    // The whole file is compared. TryExec takes the bare path while Exec is quoted, so the two
    // lines differ although they name the same program.
    EXPECT_EQ(TempDir::read(dir.file("autostart/tolvane.desktop")),
              "[Desktop Entry]\nType=Application\nName=砚舟\nName[en]=Tolvane\n"
              "TryExec=/opt/My Apps/Tolvane.app/Contents/MacOS/tabulo\n"
              "Exec=\"/opt/My Apps/Tolvane.app/Contents/MacOS/tabulo\"\nTerminal=false\n"
              "X-GNOME-Autostart-enabled=true\n");

    dir.write("autostart/tolvane.desktop",
              "[Desktop Entry]\nExec=\"/opt/My Apps/Tolvane.app/Contents/MacOS/tabulo\"\nHidden=true\n");
    EXPECT_FALSE(autostart.enabled()) << "an entry switched off elsewhere does not count";
    dir.write("autostart/tolvane.desktop", "[Desktop Entry]\nExec=/old/build/Tolvane.app/Contents/MacOS/tabulo\n");
    EXPECT_FALSE(autostart.enabled()) << "an entry that starts another copy does not count";

    // At this point the entry belongs to another copy. Disabling removes it all the same, so the
    // user isn't left with an autostart that this program can't switch off.
    ASSERT_TRUE(autostart.setEnabled(false));
    EXPECT_FALSE(std::filesystem::exists(dir.file("autostart/tolvane.desktop")));

    // A plain file in the place of the parent folder makes creating the entry fail, for root too,
    // and the failure has to reach the caller as false.
    dir.write("blocked", "a file where the folder should be");
    host::Autostart blocked(dir.file("blocked/autostart"), "/opt/tabulo");
    EXPECT_FALSE(blocked.setEnabled(true));
}

// A Unix socket that accepts and then answers as far as `answers` goes: nothing, the
// authentication lines only (a bus that hangs before Hello), or Hello too.
enum class Answers { nothing, authentication, hello };

// Serves one client on a thread of its own, so the check under test can block on the test's
// thread. Each object accepts a single connection; a second one would wait in the queue without an
// answer.
class BusStandIn {
public:
    BusStandIn(const std::string& path, Answers answers)
        : path_(path)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // sun_path is a small fixed array. At most its size minus one is copied, and the zeroed
        // struct supplies the end mark, so the path of the temporary folder has to be short enough
        // to fit.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // Binding and listening are done before the thread starts, so a client can connect as soon
        // as the constructor returns.
        EXPECT_EQ(::listen(fd_, 8), 0);
        thread_ = std::thread([this, answers] {
            const int client = ::accept(fd_, nullptr, nullptr);
            // Reached when the destructor shuts the socket down before a client has come; the
            // thread then simply ends.
            if (client < 0)
                return;
            std::string got;
            // Appends to `got`, since a word may be split between two reads. It returns false once
            // the client has hung up, which also ends the waiting loops below.
            const auto receive = [&] {
                char buffer[256];
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n > 0)
                    got.append(buffer, size_t(n));
                return n > 0;
            };
            // MSG_NOSIGNAL matters because the client may have given up already. Writing to a
            // closed socket would otherwise raise SIGPIPE and end the whole test program.
            const auto reply = [&](const std::string& text) { ::send(client, text.data(), text.size(), MSG_NOSIGNAL); };
            if (answers != Answers::nothing) {
                // Line by line, as libdbus talks: AUTH, NEGOTIATE_UNIX_FD, BEGIN, then Hello.
                while (got.find("AUTH") == std::string::npos && receive()) { }
                reply("OK 0123456789abcdef0123456789abcdef\r\n");
                while (got.find("NEGOTIATE_UNIX_FD\r\n") == std::string::npos && receive()) { }
                reply("AGREE_UNIX_FD\r\n");
                while (got.find("Hello") == std::string::npos && receive()) { }
                if (answers == Answers::hello) {
                    // A method return whose header is all a client reads first.
                    reply(std::string {'l', 2, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0});
                }
            }
            // Longer than the 300 ms the silent cases allow, so the client has to give up by its
            // own limit and doesn't just see the connection close.
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            ::close(client);
        });
    }
    // The order matters. The shutdown wakes a thread that still waits in accept, and the join lets
    // it finish, including its 600 ms pause. Only then is the descriptor closed, so its number
    // can't be reused while the thread still needs it.
    ~BusStandIn()
    {
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
        ::unlink(path_.c_str());
    }

private:
    std::string path_;
    int fd_ = -1;
    std::thread thread_;
};

TEST(SessionBus, OnlyABusThatAnswersInTimeCounts)
{
    using namespace std::chrono;
    TempDir dir;
    for (const Answers answers : {Answers::nothing, Answers::authentication}) {
        BusStandIn silent(dir.file("silent"), answers);
        const auto start = steady_clock::now();
        EXPECT_FALSE(host::sessionBusAnswers("unix:path=" + dir.file("silent"), milliseconds(300)));
        const auto took = duration_cast<milliseconds>(steady_clock::now() - start).count();
        // The lower bound shows that the check really waited for an answer and didn't fail at
        // once; 250 leaves some room below the limit of 300 ms. The upper bound allows for a slow
        // machine but would catch a check that ignores its limit.
        EXPECT_GE(took, 250);
        EXPECT_LT(took, 2000);
    }
    {
        BusStandIn answering(dir.file("bus"), Answers::hello);
        // The address is a list: nothing listens at the first entry, so the check has to go on to
        // the second and succeed there.
        EXPECT_TRUE(host::sessionBusAnswers("unix:path=" + dir.file("nothing-here") + ";unix:path=" + dir.file("bus"),
                                            milliseconds(2000)));
    }
    EXPECT_FALSE(host::sessionBusAnswers("unix:path=" + dir.file("nothing-here"), milliseconds(300)));
    EXPECT_FALSE(host::sessionBusAnswers(host::noSessionBusAddress, milliseconds(300)));
    EXPECT_FALSE(host::sessionBusAnswers("", milliseconds(300)));
    // Only unix addresses are tried out. Another transport counts as answering, although nothing
    // needs to listen on that port.
    EXPECT_TRUE(host::sessionBusAnswers("tcp:host=localhost,port=1", milliseconds(300))) << "not ours to judge";
}

// The Hello the check sends is one a real bus daemon accepts and answers.
TEST(SessionBus, ARealBusDaemonAnswersTheWholeConnection)
{
    if (!tabulo::testing::PrivateBus::installed())
        GTEST_SKIP() << "dbus-daemon is not installed";
    tabulo::testing::PrivateBus bus;
    const QByteArray address = bus.start();
    ASSERT_FALSE(address.isEmpty());
    EXPECT_TRUE(host::sessionBusAnswers(address.toStdString(), std::chrono::seconds(5)));
    // The address stays the same but the daemon no longer answers, so the check must ask again and
    // not remember its earlier success.
    ASSERT_TRUE(bus.freeze());
    EXPECT_FALSE(host::sessionBusAnswers(address.toStdString(), std::chrono::milliseconds(300)));
}

TEST(SessionBus, WithNoBusAnywhereTheAddressFailsAtOnceInsteadOfStartingADaemon)
{
    TempDir dir;
    // The environment belongs to the whole process. Both values are kept so that the tests that
    // run later find them as they were.
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS"), runtime = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // Points to an empty folder, so a bus can't be found through the runtime folder either.
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(dir.path()));
    host::startSessionBusCheck();
    // The check is started first and settled afterwards, with at most 500 ms to wait for its
    // verdict.
    EXPECT_EQ(host::settleSessionBus(std::chrono::milliseconds(500)), host::SessionBusState::none);
    // An address that is known to fail is left in the environment on purpose. With the variable
    // unset, a D-Bus library may try to start a daemon by itself.
    EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS").toStdString(), host::noSessionBusAddress);
    // A variable that was unset before is removed again and not set to an empty text, which other
    // code could treat differently.
    address.isNull() ? qunsetenv("DBUS_SESSION_BUS_ADDRESS") : qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    runtime.isNull() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", runtime);
}

TEST(SingleInstance, ALaterLaunchHandsOverItsArgumentsAndYields)
{
    TempDir dir;
    host::SingleInstance first(dir.file("run"));
    std::vector<std::vector<std::string>> received;
    std::vector<std::string> dirs;
    // The handler is set before acquire, so it is in place by the time a later launch can connect.
    first.setHandler([&](const std::vector<std::string>& args, const std::string& cwd) {
        received.push_back(args);
        dirs.push_back(cwd);
    });
    ASSERT_EQ(first.acquire({}, "/"), Lock::acquired);
    // The folder must be open to its owner alone, since whoever can reach the socket in it can
    // send launch messages.
    EXPECT_EQ(std::filesystem::status(dir.file("run")).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    host::SingleInstance second(dir.file("run"));
    // One argument holds spaces and characters outside ASCII. It has to arrive as a single
    // argument, unchanged, together with the working directory of the later launch.
    EXPECT_EQ(second.acquire({"--hide-dock", "名字 with space"}, "/home/u"), Lock::handedOver);
    ASSERT_TRUE(spinUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received[0], (std::vector<std::string> {"--hide-dock", "名字 with space"}));
    EXPECT_EQ(dirs[0], "/home/u");
}

// Sends raw bytes to the instance's socket, as any program of this user could.
void sendRaw(const std::string& socketPath, const std::string& bytes)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    // A failing ASSERT only leaves this helper. The calling test goes on, and the failure is still
    // recorded.
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // With empty bytes nothing is sent, so the instance sees a connection that opens and closes
    // without a message.
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    ::close(fd);
}

TEST(SingleInstance, OnlyAWellFormedLaunchMessageOpensTheWindow)
{
    TempDir dir;
    host::SingleInstance first(dir.file("run"));
    int calls = 0;
    first.setHandler([&](const std::vector<std::string>&, const std::string&) { ++calls; });
    ASSERT_EQ(first.acquire({}, "/"), Lock::acquired);
    // Each text is wrong in its own way: nothing sent, not JSON, a list instead of an object, cwd
    // missing, a number among the arguments, args not a list, cwd not a text.
    for (const char* garbage : {"", "garbage", "[1,2]", R"({"args":["x"]})", R"({"args":[1],"cwd":"/"})",
                                R"({"args":"x","cwd":"/"})", R"({"args":[],"cwd":7})"})
        sendRaw(dir.file("run/tolvane.sock"), garbage);
    // The valid message is sent last, so the wrong ones are already waiting when its call arrives.
    sendRaw(dir.file("run/tolvane.sock"), R"({"args":[],"cwd":"/"})");
    ASSERT_TRUE(spinUntil([&] { return calls > 0; }));
    // Keeps the loop running for another 200 ms, so a late call caused by one of the wrong
    // messages would still be counted. The condition is never met by design, and the result isn't
    // used.
    spinUntil([] { return false; }, 200);
    EXPECT_EQ(calls, 1);
}

TEST(SingleInstance, APeerThatNeverWritesIsDroppedAndLaterLaunchesStillArrive)
{
    TempDir dir;
    host::SingleInstance first(dir.file("run"));
    // Shortened for the test; it has to stay well under the 3000 ms that the test later waits for
    // the peer to be dropped.
    first.setPeerSilenceLimit(std::chrono::milliseconds(300));
    int calls = 0;
    first.setHandler([&](const std::vector<std::string>&, const std::string&) { ++calls; });
    ASSERT_EQ(first.acquire({}, "/"), Lock::acquired);

    const int silent = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, dir.file("run/tolvane.sock").c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::connect(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The peer must first be seen as open. Otherwise the wait for zero below would succeed before
    // the connection had even been accepted.
    ASSERT_TRUE(spinUntil([&] { return first.openPeers() == 1; }));
    ASSERT_TRUE(spinUntil([&] { return first.openPeers() == 0; }, 3000)) << "the silent peer is still held";
    char byte = 0;
    // A result of 0 means that the other end has closed, while an open but idle connection would
    // give -1. MSG_DONTWAIT keeps the test from hanging in that second case.
    EXPECT_EQ(::recv(silent, &byte, 1, MSG_DONTWAIT), 0) << "the instance's end was not closed";
    ::close(silent);

    // Dropping the silent peer must not have stopped the listener: a later launch is still heard,
    // and its own connection is let go afterwards.
    sendRaw(dir.file("run/tolvane.sock"), R"({"args":[],"cwd":"/"})");
    EXPECT_TRUE(spinUntil([&] { return calls == 1; }));
    EXPECT_EQ(first.openPeers(), 0);
}

TEST(SingleInstance, WithNoDescriptorLeftTheListenerWaitsInsteadOfSpinning)
{
    TempDir dir;
    host::SingleInstance first(dir.file("run"));
    int calls = 0;
    first.setHandler([&](const std::vector<std::string>&, const std::string&) { ++calls; });
    ASSERT_EQ(first.acquire({}, "/"), Lock::acquired);
    // Sent while descriptors are still free. The kernel accepts the connection into the listener's
    // queue, where it stays because the loop hasn't run yet.
    sendRaw(dir.file("run/tolvane.sock"), R"({"args":[],"cwd":"/"})");

    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    // Lowering the soft limit keeps the number of files to open at 4096 or less. The hard limit
    // stays as it is, so the old value can be restored without special rights.
    low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 4096);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> taken;
    // Opens files until that fails. From then on accept can't get a descriptor for the waiting
    // launch.
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        taken.push_back(fd);
    rusage before {}, after {};
    ::getrusage(RUSAGE_SELF, &before);
    {
        // The waiting connection keeps the listening socket readable for the whole 500 ms. A
        // listener that just tried accept again each time it was told so would keep the processor
        // busy all along.
        QEventLoop loop;
        QTimer::singleShot(500, &loop, &QEventLoop::quit);
        loop.exec();
    }
    ::getrusage(RUSAGE_SELF, &after);
    // Given back before the checks, because both the test framework and the listener may need
    // descriptors from here on.
    for (int fd : taken)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    // Adds user and system time in milliseconds. Failing accept calls spend much of their time in
    // the kernel, so user time alone would miss it.
    const auto cpuMs = [](const rusage& r) {
        return r.ru_utime.tv_sec * 1000.0 + r.ru_utime.tv_usec / 1000.0 + r.ru_stime.tv_sec * 1000.0
            + r.ru_stime.tv_usec / 1000.0;
    };
    // Spinning would use close to the full 500 ms of one core. Half of that separates it from a
    // listener that waits, even with some other work going on.
    EXPECT_LT(cpuMs(after) - cpuMs(before), 250) << "the listener spun on the waiting launch";
    EXPECT_EQ(calls, 0);
    // Once descriptors are free again the waiting launch is heard.
    EXPECT_TRUE(spinUntil([&] { return calls == 1; }, 3000));
}

// The pid 999999999 lies above the highest one Linux gives out, so no running process can own it.
// The host name has to be this machine's, because QLockFile can't tell whether a process on
// another host is still alive.
TEST(SingleInstance, ALockLeftByAGoneProcessIsTakenOver)
{
    TempDir dir;
    std::filesystem::create_directories(dir.file("run"));
    // Open to the owner alone, since acquire refuses a folder that others may enter and would
    // never get to the lock.
    std::filesystem::permissions(dir.file("run"), std::filesystem::perms::owner_all);
    // QLockFile's own format: pid, application name, host name.
    dir.write("run/tolvane.lock", "999999999\nhost_tests\n" + QSysInfo::machineHostName().toStdString() + "\n");
    // A file left where the socket goes must not keep the new instance from listening.
    dir.write("run/tolvane.sock", "");
    host::SingleInstance instance(dir.file("run"));
    EXPECT_EQ(instance.acquire({}, "/"), Lock::acquired);
}

// A shared folder such as /tmp or a runtime folder pointed at one is never changed; a folder
// or link planted there by someone else makes the lock unavailable rather than unguarded.
TEST(SingleInstance, OnlyAFolderItMadeOrOneClosedToOthersHoldsTheLock)
{
    namespace fs = std::filesystem;
    TempDir dir;
    // lstat describes a link itself and not its target, so a planted link is compared as such. The
    // mask keeps the sticky bit, which the checks for 01777 need. A path that doesn't exist leaves
    // the struct zeroed and gives 0.
    const auto mode = [](const std::string& p) {
        struct stat st { };
        ::lstat(p.c_str(), &st);
        return st.st_mode & 07777;
    };
    struct Case {
        const char* name;
        std::function<void(const std::string& shared)> plant;
        std::string why; // empty: the lock is taken
        bool needsRoot = false; // to plant another user's folder
    };
    const Case cases[] = {
        {"a fresh folder in a shared sticky folder", [](auto&) {}, ""},
        {"our own closed folder from an earlier run",
         [](auto& s) {
             // The mode is set in a separate step because the one given at creation depends on the
             // umask of the process.
             fs::create_directory(s + "/tolvane");
             ::chmod((s + "/tolvane").c_str(), 0700);
         },
         ""},
        {"a folder others may enter",
         [](auto& s) {
             fs::create_directory(s + "/tolvane");
             ::chmod((s + "/tolvane").c_str(), 0755);
         },
         "其他用户可以进入"},
        {"a symlink to our own folder",
         [&](auto& s) {
             // The target belongs to this user and is closed to others, so the link itself is the
             // only reason to refuse.
             fs::create_directory(dir.file("mine"));
             ::chmod(dir.file("mine").c_str(), 0700);
             fs::create_directory_symlink(dir.file("mine"), s + "/tolvane");
         },
         "是符号链接"},
        {"a file", [](auto& s) { std::ofstream(s + "/tolvane") << "x"; }, "不是文件夹"},
        {"a folder of another user",
         [](auto& s) {
             fs::create_directory(s + "/tolvane");
             ::chmod((s + "/tolvane").c_str(), 0700);
             // Only root can give a folder away, hence needsRoot. The mode stays 0700, so the
             // owner is the only thing wrong with it.
             ASSERT_EQ(::chown((s + "/tolvane").c_str(), 65534, 65534), 0);
         },
         "属于其他用户", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Passes over this row alone; skipping the test would also drop what comes after the
        // table.
        if (c.needsRoot && ::geteuid() != 0)
            continue;
        // Each row gets a shared folder of its own with mode 01777, like /tmp: everybody may add
        // entries, but the sticky bit stops other users from renaming or removing what isn't
        // theirs.
        const std::string shared = dir.file(std::string("shared-") + c.name);
        fs::create_directory(shared);
        ::chmod(shared.c_str(), 01777);
        c.plant(shared);
        // Taken after planting and before acquire, so the refused rows can show that nothing was
        // changed.
        const auto before = mode(shared + "/tolvane");
        host::SingleInstance instance(shared + "/tolvane");
        const auto result = instance.acquire({}, "/");
        EXPECT_EQ(mode(shared), 01777u) << "the shared folder is never changed";
        if (c.why.empty()) {
            // The error may only be read when there is no value, hence the test inside the
            // message.
            EXPECT_EQ(result, Lock::acquired) << (result ? "" : result.error().description);
            EXPECT_EQ(mode(shared + "/tolvane"), 0700u);
            continue;
        }
        ASSERT_FALSE(result);
        // The text names the folder first and then the reason, so the user can see which folder to
        // look at.
        EXPECT_EQ(result.error().description, shared + "/tolvane：" + c.why);
        EXPECT_EQ(mode(shared + "/tolvane"), before) << "a folder it did not make is never changed";
    }

    // Where others may rename entries of the parent, no folder in it can be trusted.
    const std::string open = dir.file("open");
    fs::create_directory(open);
    ::chmod(open.c_str(), 0777);
    host::SingleInstance instance(open + "/tolvane");
    const auto refused = instance.acquire({}, "/");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().description, open + "/tolvane：上级文件夹可被其他用户改动");
    // The parent is checked before anything is created, so a refusal leaves no folder behind.
    EXPECT_FALSE(fs::exists(open + "/tolvane"));
    EXPECT_EQ(mode(open), 0777u);
}

TEST(SingleInstance, OneLockFolderPerUserWhateverTheEnvironment)
{
    namespace fs = std::filesystem;
    TempDir scratch;
    const uid_t me = ::geteuid();
    const std::string tmp = scratch.path() + "/tmp";
    // The fallback name carries the user id because the temporary folder is shared; with one name
    // for everybody, users would get in each other's way.
    const std::string inTmp = tmp + "/tolvane-" + std::to_string(me);
    // A folder standing for /run/user with this user's folder in it, made with `mode`.
    const auto runUser = [&](const std::string& name, mode_t mode) {
        const std::string parent = scratch.path() + "/" + name;
        fs::create_directories(parent + "/" + std::to_string(me));
        ::chmod((parent + "/" + std::to_string(me)).c_str(), mode);
        return parent;
    };
    // The two folders differ only in their mode. With 0700 the runtime folder is used; with 0755
    // others may enter it, so the fallback is taken.
    const std::string privateRun = runUser("private", 0700), looseRun = runUser("loose", 0755);
    const std::string linkedRun = scratch.path() + "/linked";
    fs::create_directory(linkedRun);
    // Leads to the same private folder that is accepted directly, so the refusal can only come
    // from the link.
    fs::create_directory_symlink(privateRun + "/" + std::to_string(me), linkedRun + "/" + std::to_string(me));

    struct Case {
        const char* name;
        // Null stands for a variable that isn't set, as getenv would return it; an empty text
        // means that it is set but holds nothing.
        const char* instanceDir;
        std::string runUser;
        std::string expected;
    };
    // The trailing slash has to be dropped, or one folder would be known under two spellings.
    const std::string own = scratch.path() + "/own", ownSlash = own + "/";
    const std::vector<Case> cases = {
        {"the user's runtime folder", nullptr, privateRun, privateRun + "/" + std::to_string(me) + "/tolvane"},
        {"a runtime folder others may enter", nullptr, looseRun, inTmp},
        {"a runtime folder that is a link", nullptr, linkedRun, inTmp},
        {"no runtime folder", nullptr, scratch.path() + "/none", inTmp},
        {"the program's own variable, trailing slash and all", ownSlash.c_str(), privateRun, own},
        {"a relative variable is ignored", "here", privateRun, privateRun + "/" + std::to_string(me) + "/tolvane"},
        {"an empty variable is ignored", "", looseRun, inTmp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The order of precedence: an absolute path in the program's own variable, then the user's
        // private runtime folder, then the fallback in the temporary folder.
        EXPECT_EQ(host::SingleInstance::lockDirectory(c.instanceDir, me, c.runUser, tmp), c.expected);
    }
    // The desktop's runtime variable no longer decides: two starts that see different values
    // (or none) still meet in one folder.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR"), instance = qgetenv("TABULO_INSTANCE_DIR");
    // This variable is allowed to choose the folder and would hide what the test is about, so it
    // is removed first.
    qunsetenv("TABULO_INSTANCE_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    const std::string withNone = host::SingleInstance::defaultDirectory();
    // Points the runtime variable at an existing folder. The answer must stay the one given
    // without the variable, or two launches could each take a lock of their own.
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(scratch.path()));
    EXPECT_EQ(host::SingleInstance::defaultDirectory(), withNone);
    // Put back as found, unset included, because later tests share the environment.
    runtime.isNull() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", runtime);
    instance.isNull() ? qunsetenv("TABULO_INSTANCE_DIR") : qputenv("TABULO_INSTANCE_DIR", instance);
    const std::string theirs = runUser("theirs", 0700);
    // Changing the owner needs special rights; without them the call fails and this part is left
    // out. The folder keeps mode 0700, so the fallback is taken because of its owner alone.
    if (::chown((theirs + "/" + std::to_string(me)).c_str(), 65534, 65534) == 0) {
        EXPECT_EQ(host::SingleInstance::lockDirectory(nullptr, me, theirs, tmp), inTmp);
    }
}
