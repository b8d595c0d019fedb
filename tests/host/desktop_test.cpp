// The desktop record's lifecycle: start, shell handlers, the settings payload, the polling
// loop, the start-failure dialog, quitting and relaunching.
#include <regex>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/json_text.h"
#include "fakes.h"
#include "tests/config/support/temp_dir.h"

using config::App;
using nlohmann::json;
using Commands = std::vector<std::string>;

namespace {

class DesktopTest : public ::testing::Test {
protected:
    TempDir dir;
    fakes::FakeShell shell;
    fakes::FakeNative native;
    // Declared after the shell it refers to, so it is destroyed first. The empty last argument
    // means a normal run; a directory there turns on acceptance mode.
    host::Desktop desktop {shell, dir.file("data/config.json"), ""};
    int loads = 0;

    void SetUp() override
    {
        // Background tasks are kept in a queue until drain(), so a test can see that one was
        // handed over without it running.
        shell.queueBackground = true;
        desktop.loadNative = [this]() -> base::Result<host::Invoke> {
            ++loads;
            return native;
        };
    }
    // Writes a preferences file with a single application: pin("A") gives the id com.A and the
    // path /Applications/A.app. It has to be called before ready(), which reads the file.
    void pin(const std::string& name)
    {
        dir.write("data/config.json",
                  R"({"pinned":[{"id":"com.)" + name + R"(","name":")" + name + R"(","path":"/Applications/)" + name
                      + R"(.app"}]})");
    }
    // One poll tick per scripted `events` answer (nullopt: the exchange fails).
    void pollBatches(const std::vector<std::optional<json>>& batches) { pollBatches(desktop, batches); }
    // All outcomes are queued first and then met by one poll each. The fake is installed here as
    // well, so this also works on a desktop that was never started.
    void pollBatches(host::Desktop& d, const std::vector<std::optional<json>>& batches)
    {
        for (const auto& b : batches) {
            if (b)
                native.answer("events", *b);
            else
                native.fail("events", "boom");
        }
        d.native = native;
        for (size_t i = 0; i < batches.size(); ++i)
            d.poll();
    }
};

TEST_F(DesktopTest, FirstStartOpensTheSettingsWindowAndStartsPolling)
{
    desktop.ready({});

    // No file means default preferences without pinned applications, and that is what makes the
    // settings window open at the end of the start.
    EXPECT_EQ(native.commands(),
              (Commands {"start", "configure", "snapshot", "settingsUpdate", "settingsUpdate", "settingsShow"}));
    EXPECT_EQ(native.lastArgs("start"), json({{"qaMode", false}}));
    EXPECT_EQ(shell.menuInstalls, 1);
    EXPECT_EQ(shell.shortcuts, (Commands {"CommandOrControl+Alt+Space", "CommandOrControl+Alt+,"}));
    EXPECT_EQ(shell.tickerPeriod, 250) << "polling started";
    EXPECT_TRUE(shell.background.empty()) << "no acceptance run";
    EXPECT_FALSE(std::filesystem::exists(desktop.configPath)) << "starting writes no preferences";
    EXPECT_EQ(desktop.message, "");

    native.clear();
    // Each shortcut has to keep its own action: the first opens the full list, the second moves to
    // the strip.
    shell.shortcutAction();
    shell.shortcutActions["CommandOrControl+Alt+,"]();
    EXPECT_EQ(native.commands(), (Commands {"all", "focusStrip"}));
}

TEST_F(DesktopTest, StartWithPinnedAppsKeepsTheSettingsWindowClosed)
{
    pin("A");
    desktop.ready({});
    EXPECT_EQ(native.count("settingsShow"), 0);
    ASSERT_EQ(desktop.prefs.Pinned.size(), 1u);
}

TEST_F(DesktopTest, ApplicationMenuHasSettingsSeparatorQuitAndEdit)
{
    // With an application pinned the start leaves the settings window closed, so the single
    // settingsShow counted below can only come from the menu item.
    pin("A");
    desktop.ready({});
    ASSERT_EQ(shell.menu.size(), 2u);
    const auto& app = shell.menu[0];
    EXPECT_EQ(app.label, "砚舟");
    ASSERT_EQ(app.submenu.size(), 3u);
    EXPECT_EQ(app.submenu[0].label, "设置…");
    EXPECT_EQ(app.submenu[0].accelerator, "CommandOrControl+,");
    EXPECT_TRUE(app.submenu[1].separator);
    EXPECT_EQ(app.submenu[2].label, "退出砚舟");
    EXPECT_EQ(shell.menu[1].role, "editMenu");

    app.submenu[0].action();
    EXPECT_EQ(native.count("settingsShow"), 1);
    app.submenu[2].action();
    EXPECT_EQ(shell.quitRequests, 1);
}

TEST_F(DesktopTest, RefusedShortcutLeavesANoticeAndStartContinues)
{
    shell.refuseShortcut = true;
    desktop.ready({});
    // The refusal goes into message, the banner, and not into failure. The start carries on to the
    // settings window and the polling.
    EXPECT_EQ(desktop.message, "全局快捷键注册失败，可通过菜单栏管理入口打开应用列表。");
    EXPECT_EQ(native.count("settingsShow"), 1);
    EXPECT_TRUE(*shell.tickerRunning);
}

// Where no program may grab a key the settings window says what to bind instead: no failure banner.
TEST_F(DesktopTest, NoKeyGrabOnWaylandIsNoFailure)
{
    // Both are set on purpose: the registration is refused as in the test above, and only
    // grabbable = false keeps the banner empty.
    shell.refuseShortcut = true;
    shell.grabbable = false;
    desktop.ready({"--all-apps"});
    EXPECT_EQ(desktop.message, "");
    EXPECT_EQ(native.count("all"), 1) << "a first launch with --all-apps opens the menu once started";
}

TEST_F(DesktopTest, ASessionThatHidesWindowsIsSaidFirstInTheBanner)
{
    shell.notice = "只列出 X11 程序。";
    shell.refuseShortcut = true;
    desktop.ready({});
    // Both notices are kept, joined by one space, with the session's own notice in front.
    EXPECT_EQ(desktop.message, "只列出 X11 程序。 全局快捷键注册失败，可通过菜单栏管理入口打开应用列表。");
}

// The strip's shortcut comes from the file; one that cannot serve falls back to the usual one.
TEST_F(DesktopTest, StripShortcutIsReadFromThePreferencesAtStart)
{
    const struct {
        const char* stored;
        const char* registered;
    } cases[] = {
        {"Super+Alt+K", "Super+Alt+K"},
        {"CommandOrControl+Alt+Space", "CommandOrControl+Alt+,"}, // the other shortcut's key
        {"K", "CommandOrControl+Alt+,"}, // no modifier: it would take a letter from typing
        {"Ctrl+Nonsense", "CommandOrControl+Alt+,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // A shell of its own for each case, so the list of registered shortcuts holds this start's
        // two and nothing from the case before.
        fakes::FakeShell fresh;
        host::Desktop d {fresh, dir.file("data/config.json"), ""};
        d.loadNative = [this]() -> base::Result<host::Invoke> { return native; };
        // The file carries this one member; everything else takes its default.
        dir.write("data/config.json", json({{"stripShortcut", c.stored}}).dump());
        d.ready({});
        EXPECT_EQ(fresh.shortcuts, (Commands {"CommandOrControl+Alt+Space", c.registered}));
        native.clear();
        fresh.shortcutActions[c.registered]();
        EXPECT_EQ(native.commands(), Commands {"focusStrip"});
        // Ends the started instance before it and its shell go out of scope.
        d.willQuit();
    }
}

// A change from the settings window takes the new grab before letting the old one go, and is
// saved only once the desktop granted it.
TEST_F(DesktopTest, StripShortcutChangesAreRegisteredLive)
{
    desktop.ready({});
    // Plays the event that a change in the settings window produces. The value travels as JSON
    // text, so the accelerator is sent with its quotes. The failure is cleared first, so that each
    // check sees the outcome of this change only.
    const auto change = [&](const std::string& accelerator) {
        host::NativeEvent e;
        e.Kind = "preference";
        e.Key = "stripShortcut";
        e.Value = json(accelerator).dump();
        desktop.failure.clear();
        desktop.handleEvent(e);
    };

    change("CommandOrControl+Alt+.");
    EXPECT_EQ(desktop.failure, "");
    EXPECT_EQ(shell.shortcuts.back(), "CommandOrControl+Alt+.");
    // Only the replaced grab is released, and only because the new one was granted.
    EXPECT_EQ(shell.released, Commands {"CommandOrControl+Alt+,"});
    EXPECT_EQ(config::Load(desktop.configPath)->StripShortcut, "CommandOrControl+Alt+.");
    EXPECT_EQ(native.lastArgs("configure")["stripShortcut"], "CommandOrControl+Alt+.");
    native.clear();
    shell.shortcutActions["CommandOrControl+Alt+."]();
    EXPECT_EQ(native.commands(), Commands {"focusStrip"});

    // The first is the application list's own key in another spelling: Ctrl here matches
    // CommandOrControl. The next two are turned down as unusable without a grab being needed,
    // while F13 is a valid key that the shell refuses.
    const struct {
        const char* accelerator;
        const char* failure;
    } refusals[] = {
        {"Ctrl+Alt+Space", "这个快捷键已用于打开完整应用列表，请另选一个。"},
        {"Shift+K", "无法用作全局快捷键：Shift+K"},
        {"", "无法用作全局快捷键："},
        {"Super+Alt+F13", "无法注册快捷键 Super+Alt+F13：它可能已被其他程序占用，请另选一个。"},
    };
    shell.refusedShortcuts = {"Super+Alt+F13"};
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.accelerator);
        shell.released.clear();
        change(r.accelerator);
        EXPECT_EQ(desktop.failure, r.failure);
        EXPECT_TRUE(shell.released.empty()) << "the old grab stays";
        // The old grab, the preferences in memory and the file must all still agree after a
        // refusal.
        EXPECT_TRUE(shell.shortcutActions.contains("CommandOrControl+Alt+."));
        EXPECT_EQ(desktop.prefs.StripShortcut, "CommandOrControl+Alt+.");
        EXPECT_EQ(config::Load(desktop.configPath)->StripShortcut, "CommandOrControl+Alt+.");
        EXPECT_EQ(native.lastArgs("settingsUpdate")["failure"], r.failure) << "the settings window says why";
    }

    // A save that fails gives the new grab back and keeps the old one.
    shell.released.clear();
    // A directory under the file's name cannot be replaced by the written preferences, so the save
    // fails even for a user who may write everywhere.
    std::filesystem::remove(desktop.configPath);
    std::filesystem::create_directory(desktop.configPath);
    change("CommandOrControl+Alt+/");
    // Only the beginning is compared, because the rest is the reason for the failed save.
    EXPECT_TRUE(desktop.failure.starts_with("保存失败：")) << desktop.failure;
    // By now the new grab had been granted, so this time it is the one handed back; the old one
    // was never let go.
    EXPECT_EQ(shell.released, Commands {"CommandOrControl+Alt+/"});
    EXPECT_TRUE(shell.shortcutActions.contains("CommandOrControl+Alt+."));
    EXPECT_EQ(desktop.prefs.StripShortcut, "CommandOrControl+Alt+.");
}

TEST_F(DesktopTest, AcceptanceModeTellsTheLibraryIgnoresHideDockAndStartsTheRun)
{
    host::Desktop qa {shell, dir.file("data/config.json"), dir.file("qa")};
    // Shares the loader and thereby the same fake library, so the calls of this second desktop
    // show up in native.
    qa.loadNative = desktop.loadNative;
    int runs = 0;
    qa.acceptanceRun = [&](host::Desktop&) { ++runs; };
    qa.ready({"--hide-dock"});
    EXPECT_EQ(native.lastArgs("start"), json({{"qaMode", true}}));
    EXPECT_EQ(native.count("dockRead"), 0);
    EXPECT_EQ(qa.failure, "");
    // The run is handed over as a background task and has not begun when ready() returns; drain()
    // then carries it out.
    ASSERT_EQ(shell.background.size(), 1u);
    shell.drain();
    EXPECT_EQ(runs, 1);
}

TEST_F(DesktopTest, HideDockSwitchIsActedOnInANormalRun)
{
    pin("A");
    // The current Dock settings are read before they are changed. The null stands for a delay that
    // is not set.
    native.answer("dockRead", json {{"autohide", false}, {"autohide-delay", nullptr}});
    // The switch is found although another one stands before it.
    desktop.ready({"--verbose", "--hide-dock"});
    EXPECT_EQ(native.count("dockRead"), 1);
    EXPECT_TRUE(desktop.prefs.DockPersistent);
    EXPECT_TRUE(shell.dialogs.empty()) << "the switch does not ask";
}

// Start failures: the dialog names the problem, the file stays byte for byte, nothing later runs.
TEST_F(DesktopTest, StartFailuresShowTheDialogAndQuit)
{
    struct Case {
        const char* name;
        std::string file; // empty: no file
        std::string loadError; // non-empty: the library cannot be opened
        bool startFails;
        std::string expected; // message, or its prefix when ending in "…"
        int libraryLoads;
    };
    // The last column shows how far the start got: 0 means it stopped at the preferences, before
    // the library was opened. The fourth case has both an unsupported version and a hidden Dock
    // without a backup; the Dock message wins, so that check comes first.
    const std::vector<Case> cases = {
        {"malformed file", "{\"pinned\": [", "", false, "配置文件无法读取，原文件已保留：…", 0},
        {"wrong type", R"({"maxIcons": "many"})", "", false, "配置文件无法读取，原文件已保留：…", 0},
        {"unsupported version", R"({"version": 2})", "", false, "不支持配置版本 2", 0},
        {"hidden Dock without backup", R"({"version": 2, "dockPersistent": true})", "", false,
         "Dock 隐藏缺少原设置备份，已停止加载以保留恢复能力", 0},
        {"library missing", "", "dlopen: no such file", false, "dlopen: no such file", 1},
        {"start refused", "", "", true, "原生模块无法启动：主线程要求", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir data;
        fakes::FakeShell sh;
        fakes::FakeNative lib;
        if (c.startFails)
            lib.fail("start", "主线程要求");
        const std::string path = data.file("config.json");
        if (!c.file.empty())
            data.write("config.json", c.file);
        host::Desktop d {sh, path, ""};
        int libraryLoads = 0;
        d.loadNative = [&]() -> base::Result<host::Invoke> {
            ++libraryLoads;
            if (!c.loadError.empty())
                return base::fail(c.loadError);
            return lib;
        };
        // The same message has to reach standard error as well, where it can be found once the
        // dialog is gone.
        testing::internal::CaptureStderr();
        // The switch is passed so that the dockRead count below proves it is not acted on after a
        // failed start.
        d.ready({"--hide-dock"});
        const std::string log = testing::internal::GetCapturedStderr();

        ASSERT_EQ(sh.dialogs.size(), 1u);
        const auto& dialog = sh.dialogs[0];
        EXPECT_EQ(dialog.type, "error");
        EXPECT_EQ(dialog.title, "砚舟无法启动");
        EXPECT_TRUE(dialog.buttons.empty());
        EXPECT_EQ(dialog.detail, "");
        // The ellipsis takes three bytes in UTF-8; cutting them off leaves the fixed beginning to
        // compare, since the parser's own words follow it.
        if (c.expected.ends_with("…"))
            EXPECT_THAT(dialog.message, testing::StartsWith(c.expected.substr(0, c.expected.size() - 3)));
        else
            EXPECT_EQ(dialog.message, c.expected);
        EXPECT_THAT(log, testing::HasSubstr(dialog.message));
        EXPECT_EQ(sh.quitRequests, 1);
        EXPECT_EQ(libraryLoads, c.libraryLoads);
        EXPECT_EQ(sh.menuInstalls, 0);
        EXPECT_TRUE(sh.background.empty());
        EXPECT_EQ(lib.count("configure") + lib.count("dockRead"), 0);
        // A file that could not be used must be left untouched, and a failed start must not create
        // one where none was.
        if (!c.file.empty())
            EXPECT_EQ(TempDir::read(path), c.file);
        else
            EXPECT_FALSE(std::filesystem::exists(path));
    }
}

TEST_F(DesktopTest, FatalLogsWithDateAndTime)
{
    testing::internal::CaptureStderr();
    desktop.fatal("坏了");
    const std::string log = testing::internal::GetCapturedStderr();
    // regex_match has to cover the whole text, so the log is exactly one line: date, time,
    // message, newline.
    EXPECT_TRUE(std::regex_match(log, std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d 坏了\n)"))) << log;
}

TEST_F(DesktopTest, SecondInstanceAndActivation)
{
    // Setting the library directly leaves out ready(), so the commands recorded are those of the
    // handlers alone.
    desktop.native = native;
    desktop.secondInstance();
    EXPECT_EQ(native.commands(), (Commands {"settingsUpdate", "settingsShow"}));
    // The desktop's own key binding launches again with --all-apps: the menu, not the settings.
    desktop.secondInstance({"--hide-dock", "--all-apps"});
    EXPECT_EQ(native.commands(), (Commands {"settingsUpdate", "settingsShow", "all"}));

    struct Case {
        const char* name;
        bool visible;
        bool closing;
        int shows;
    };
    // Activation opens the settings window only when no window is visible and the application is
    // not quitting.
    for (const Case c :
         {Case {"visible", true, false, 0}, Case {"hidden", false, false, 1}, Case {"quitting", false, true, 0}}) {
        SCOPED_TRACE(c.name);
        native.clear();
        desktop.closing = c.closing;
        desktop.activate(c.visible);
        EXPECT_EQ(native.count("settingsShow"), c.shows);
    }
}

TEST_F(DesktopTest, NothingIsSentBeforeTheLibraryIsLoaded)
{
    // The shell can call these handlers while no library is loaded, for instance after a failed
    // start. They have to do nothing, yet willQuit must still raise done.
    desktop.show();
    desktop.refresh();
    desktop.syncNative();
    desktop.willQuit();
    EXPECT_TRUE(native.calls().empty());
    EXPECT_TRUE(desktop.done.raised());
}

TEST_F(DesktopTest, WillQuitRaisesDoneOnceAndStopsEveryTime)
{
    desktop.native = native;
    desktop.beforeQuit();
    EXPECT_TRUE(desktop.closing);
    desktop.willQuit();
    desktop.willQuit();
    // Stopping is repeated on each call, so the library has to be able to take a second stop.
    EXPECT_EQ(native.count("stop"), 2);
    EXPECT_TRUE(desktop.done.raised());
    // raise() reports whether this call was the one that raised the flag, and here willQuit has
    // already done so.
    EXPECT_FALSE(desktop.done.raise()) << "already raised";
}

TEST_F(DesktopTest, QuitAsksOnlyWhileTheDockIsKeptHidden)
{
    desktop.quit();
    EXPECT_TRUE(shell.dialogs.empty());
    EXPECT_EQ(shell.quitRequests, 1);
    EXPECT_TRUE(desktop.closing);

    // The number serves twice: as the index of the button pressed, 0 for cancel and 1 for quit,
    // and as the count of quit requests expected from it.
    for (int answer : {0, 1}) {
        SCOPED_TRACE(answer);
        fakes::FakeShell sh;
        host::Desktop d {sh, dir.file("c.json"), ""};
        d.prefs.DockBackup = json {{"autohide", false}};
        d.prefs.DockPersistent = true;
        sh.answers.push_back(answer);
        d.quit();
        ASSERT_EQ(sh.dialogs.size(), 1u);
        const auto& dialog = sh.dialogs[0];
        EXPECT_EQ(dialog.type, "warning");
        EXPECT_EQ(dialog.title, "退出砚舟？");
        EXPECT_EQ(dialog.message, "退出砚舟？");
        EXPECT_EQ(dialog.detail, "底部 Dock 将保持深度隐藏。可先在设置中恢复，或按恢复说明操作。");
        EXPECT_EQ(dialog.buttons, (Commands {"取消", "保持隐藏并退出"}));
        // Default and cancel are both button 0, so neither confirming by habit nor dismissing the
        // dialog quits with the Dock hidden.
        EXPECT_EQ(dialog.defaultId, 0);
        EXPECT_EQ(dialog.cancelId, 0);
        EXPECT_EQ(sh.quitRequests, answer);
        EXPECT_EQ(d.closing, answer == 1);
    }
}

TEST_F(DesktopTest, ConfirmIsTrueOnlyForTheChosenButton)
{
    // An empty optional is a dialog closed without a choice and 2 is a button that does not exist.
    // Both compare unequal to 1, as cancel does, so only the second button confirms.
    for (std::optional<int> answer :
         {std::optional<int>(1), std::optional<int>(0), std::optional<int>(), std::optional<int>(2)}) {
        shell.answers.push_back(answer);
        EXPECT_EQ(desktop.confirm("T", "D", "Go"), answer == 1);
    }
}

TEST_F(DesktopTest, RelaunchStartsTheWaitingShellThenQuits)
{
    shell.exePath = "/home/u/Apps/Tolvane.app/Contents/MacOS/tabulo";
    desktop.relaunch();
    ASSERT_EQ(shell.started.size(), 1u);
    EXPECT_EQ(shell.started[0].first, "/bin/sh");
    // After the script come its $0, the process to wait for as $1 and the bundle as $2, which is
    // the executable's path without /Contents/MacOS/tabulo. kill -0 sends no signal and only tells
    // whether the process exists. The path stays an argument of its own and is never part of the
    // script text.
    EXPECT_EQ(
        shell.started[0].second,
        (Commands {"-c", "while kill -0 \"$1\" 2>/dev/null; do sleep 0.1; done; exec \"$2\"/Contents/MacOS/tabulo",
                   "tolvane-relaunch", "4242", "/home/u/Apps/Tolvane.app"}));
    EXPECT_TRUE(desktop.closing);
    EXPECT_EQ(shell.quitRequests, 1);
}

TEST_F(DesktopTest, RelaunchFailuresKeepTheApplicationRunning)
{
    host::Desktop qa {shell, dir.file("c.json"), dir.file("qa")};
    qa.relaunch();
    // A refusal in acceptance mode is a notice and not an error, so failure stays empty.
    EXPECT_EQ(qa.message, "验收模式不重开正常应用。");
    EXPECT_EQ(qa.failure, "");

    shell.startError = "fork: resource exhausted";
    desktop.relaunch();
    EXPECT_EQ(desktop.failure, "无法重新打开：fork: resource exhausted");

    // The start error is still set, but the executable's path is asked for first, so its error is
    // the one shown.
    shell.exeError = "readlink: gone";
    desktop.relaunch();
    EXPECT_EQ(desktop.failure, "readlink: gone");

    EXPECT_EQ(shell.quitRequests, 0);
    EXPECT_FALSE(desktop.closing || qa.closing);
}

TEST_F(DesktopTest, RelaunchScriptWaitsForTheHostThenStartsTheBundle)
{
    // The real waiting shell, with a bundle path that would break a spliced script.
    TempDir bundle;
    // Spaces, quotes, a dollar sign and a semicolon would split, expand or end the command if the
    // path were read as shell text.
    const std::string root = bundle.file("my \"odd\" $HOME;app.app");
    const std::string marker = bundle.file("started");
    bundle.write("my \"odd\" $HOME;app.app/Contents/MacOS/tabulo", "#!/bin/sh\necho started > \"$MARKER\"\n");
    // The script starts the bundle through exec, which needs the file to be executable.
    std::filesystem::permissions(root + "/Contents/MacOS/tabulo", std::filesystem::perms::owner_all);
    shell.exePath = root + "/Contents/MacOS/tabulo";
    desktop.relaunch();
    ASSERT_EQ(shell.started.size(), 1u);
    auto args = shell.started[0].second;
    // The arguments are -c, the script, its $0, the process id and the bundle, so index 3 is the
    // process to wait for.
    args[3] = "999999999"; // no such process: the loop ends at once
    std::string command = "MARKER='" + marker + "' /bin/sh";
    for (const auto& a : args) {
        // Single quotes turn off every special character except the quote itself. That one closes
        // the text, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
        std::string quoted = "'";
        for (char ch : a)
            quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
        command += " " + quoted + "'";
    }
    // exec replaces the waiting shell with the program, so system() returns only after the marker
    // has been written.
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(TempDir::read(marker), "started\n");
}

TEST_F(DesktopTest, SettingsPayloadText)
{
    desktop.native = native;
    shell.login = true;
    desktop.message = "<note> & more";
    desktop.prefs = config::Default();
    desktop.prefs.Pinned = {App {"com.a", "A", "/Applications/A.app", "auto"}};
    desktop.state.Trusted = true;
    desktop.state.Width = 951.5;
    // Lists that were never set are sent as null, as with visible and running below, so the
    // receiver can tell unknown from empty.
    desktop.state.Hidden = std::vector<std::string> {"com.x"};
    desktop.state.DockStatus = "已隐藏";
    desktop.refresh();
    // Payload members ascending; the records inside in their field order.
    EXPECT_EQ(
        native.lastText("settingsUpdate"),
        R"({"failure":"","installed":null,"loading":false,"login":true,)"
        R"("message":"\u003cnote\u003e \u0026 more",)"
        R"("preferences":{"version":1,)"
        R"("pinned":[{"id":"com.a","name":"A","path":"/Applications/A.app","policy":"auto"}],)"
        R"("hasUndo":false,"maxIcons":5,"centered":false,"showRunning":true,"autoDedup":true,"dockPersistent":false,)"
        R"("stripShortcut":"CommandOrControl+Alt+,"},)"
        R"("state":{"trusted":true,"visible":null,"hidden":["com.x"],"running":null,"detections":null,)"
        R"("width":951.5,"screenCapture":false,"dockStatus":"已隐藏","dockError":"","settingsVisible":false}})");
    desktop.syncNative();
    // rfind with position 0 tests for a prefix. configure sends the preferences as the whole text,
    // while settingsUpdate wraps them in a member.
    EXPECT_EQ(native.lastText("configure").rfind(R"({"version":1,"pinned":[{"id":"com.a",)", 0), 0u)
        << native.lastText("configure");

    // The same distinction for the installed applications: null in the payload above while unset,
    // an empty array once a list without entries is known.
    desktop.installed = std::vector<App> {};
    shell.login = false;
    desktop.refresh();
    EXPECT_EQ(native.lastArgs("settingsUpdate")["installed"], json::array());
    EXPECT_EQ(native.lastArgs("settingsUpdate")["login"], false) << "asked of the shell each time";
}

TEST_F(DesktopTest, SyncNativeMergesDetectionsAndReplacesTheRest)
{
    desktop.native = native;
    desktop.state.Detections = std::map<std::string, std::string> {{"com.a", "A"}};
    desktop.state.Visible = std::vector<App> {App {"com.old", "Old", "/Old.app", "auto"}};
    desktop.state.Width = 100;
    // A refused configure does not stop the sequence; the snapshot and the settings update still
    // follow.
    native.fail("configure", "配置无效");
    // Detections is spelled with a capital here and is still read, as member names match in either
    // case.
    native.answer("snapshot",
                  json {{"Detections", {{"com.b", "B"}}},
                        {"visible", json::array()},
                        {"trusted", true},
                        {"dockError", "Dock 未能刷新"}});
    desktop.syncNative();
    EXPECT_EQ(native.commands(), (Commands {"configure", "snapshot", "settingsUpdate"}));
    // Detections add up across snapshots: com.a stays although this snapshot only names com.b.
    EXPECT_EQ(*desktop.state.Detections, (std::map<std::string, std::string> {{"com.a", "A"}, {"com.b", "B"}}));
    EXPECT_EQ(desktop.state.Visible, std::vector<App> {}) << "lists are replaced";
    EXPECT_TRUE(desktop.state.Trusted);
    EXPECT_EQ(desktop.state.Width, 100) << "members the snapshot does not carry stay";
    EXPECT_EQ(desktop.failure, "Dock 未能刷新") << "the Dock error wins over the configure error";

    native.fail("snapshot", "gone");
    desktop.failure.clear();
    desktop.syncNative();
    EXPECT_EQ(desktop.state.Detections->size(), 2u) << "a failing snapshot keeps the state";
    // The failure was cleared and the snapshot failed, so this text comes from the Dock error
    // still held in the kept state.
    EXPECT_EQ(desktop.failure, "Dock 未能刷新");
}

TEST_F(DesktopTest, PollRefreshesOnceAfterEachNonEmptyBatch)
{
    desktop.native = native;
    // Two of the three lead to a screenRetry: the unknown kind is skipped without ending the
    // batch, and KIND is accepted as kind.
    const json three = json::array({{{"kind", "screenRetry"}}, {{"kind", "noSuchKind"}}, {{"KIND", "screenRetry"}}});
    const json unknownOnly = json::array({{{"kind", "noSuchKind"}, {"value", 3}}});
    pollBatches({json::array(), three, json::array(), unknownOnly});
    // An empty batch causes nothing beyond its own events call. The batch of three gives one
    // settings update, not three, and a batch with only an unknown kind still gives one.
    EXPECT_EQ(native.commands(),
              (Commands {"events", "events", "screenRetry", "screenRetry", "settingsUpdate", "events", "events",
                         "settingsUpdate"}));
}

TEST_F(DesktopTest, PollTakesASnapshotEveryEighthSuccess)
{
    desktop.native = native;
    desktop.state.Detections = std::map<std::string, std::string> {{"com.a", "A"}};
    native.answer("snapshot", json {{"width", 42}, {"settingsVisible", true}});
    testing::internal::CaptureStderr();
    // Seven empty batches with a failure put in as the fourth, then one more: nine polls with
    // eight successes. If failures counted, the snapshot would already come after the eighth poll.
    std::vector<std::optional<json>> batches(7, json::array());
    batches.insert(batches.begin() + 3, std::nullopt); // a failure does not count
    batches.push_back(json::array());
    pollBatches(batches);
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_EQ(native.count("snapshot"), 1);
    EXPECT_EQ(native.commands().back(), "settingsUpdate") << "visible settings window gets the new state";
    EXPECT_EQ(desktop.state.Width, 42);
    // Unlike syncNative, which merges detections, the periodic snapshot leaves nothing of the old
    // state behind.
    EXPECT_FALSE(desktop.state.Detections) << "the periodic snapshot replaces the whole state";
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d .*boom\n$)"))) << log;
}

// At rest the library gives the same snapshot text each time: the poll reads it only when it
// changed, and again after the state was read from another snapshot meanwhile.
TEST_F(DesktopTest, PollReadsTheSnapshotOnlyWhenItsTextChanged)
{
    json answer = {{"width", 42}};
    int reads = 0;
    // last is the text from the previous read and is passed in and out: an equal text gives an
    // empty optional, a different one is stored and returned parsed.
    desktop.nativeIfChanged = [&](const std::string& command, std::string& last) -> base::Result<std::optional<json>> {
        EXPECT_EQ(command, "snapshot");
        if (answer.dump() == last)
            return std::optional<json>();
        ++reads;
        last = answer.dump();
        return std::optional<json>(answer);
    };
    // Eight successful polls reach exactly one periodic snapshot.
    const auto eightPolls = [&] { pollBatches(std::vector<std::optional<json>>(8, json::array())); };
    eightPolls();
    EXPECT_EQ(desktop.state.Width, 42);
    eightPolls();
    EXPECT_EQ(reads, 1) << "the same text is not read again";
    EXPECT_EQ(desktop.state.Width, 42);
    EXPECT_EQ(native.count("snapshot"), 0);

    native.answer("snapshot", json {{"width", 7}});
    // This reads the state through the plain call, past the remembered text. That text must then
    // be forgotten, or the next periodic read would find it unchanged and leave the width at 7
    // instead of 42.
    desktop.syncNative();
    EXPECT_EQ(desktop.state.Width, 7);
    eightPolls();
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(desktop.state.Width, 42) << "the state holds another snapshot now: the known text is read";

    answer = {{"width", 43}};
    eightPolls();
    EXPECT_EQ(desktop.state.Width, 43);
}

TEST_F(DesktopTest, PollSkipsThePeriodicSnapshotWhileClosingOrWhenItFails)
{
    desktop.native = native;
    desktop.closing = true;
    // The eighth success arrives here too, but the state is no longer read once the application is
    // closing.
    pollBatches(std::vector<std::optional<json>>(8, json::array()));
    EXPECT_EQ(native.count("snapshot"), 0);

    // A second desktop that is not closing. The first asked for no snapshot, so the one counted
    // below belongs to this one.
    host::Desktop open {shell, dir.file("c.json"), ""};
    open.state.Width = 7;
    // Text where a number belongs: the exchange succeeds, but its result cannot be read into the
    // state.
    native.answer("snapshot", json {{"width", "wide"}});
    pollBatches(open, std::vector<std::optional<json>>(8, json::array()));
    EXPECT_EQ(native.count("snapshot"), 1);
    EXPECT_EQ(open.state.Width, 7) << "an undecodable snapshot keeps the previous state";
    EXPECT_EQ(native.count("settingsUpdate"), 0);
}

TEST_F(DesktopTest, PollTicksUntilWillQuitAndSendsNothingAfterwards)
{
    pin("A");
    desktop.ready({});
    // Drops the snapshot taken by the start itself, which would otherwise be counted with the
    // periodic ones.
    native.clear();
    for (int i = 0; i < 16; ++i) {
        native.answer("events", json::array());
        shell.tick();
    }
    EXPECT_EQ(native.count("events"), 16) << "one exchange per tick";
    EXPECT_EQ(native.count("snapshot"), 2) << "after the 8th and the 16th";

    desktop.willQuit();
    EXPECT_FALSE(*shell.tickerRunning);
    native.clear();
    // Called directly because the stopped ticker delivers nothing more.
    desktop.poll(); // a tick that was already due
    EXPECT_EQ(native.commands(), Commands {}) << "nothing once done is raised";
}

TEST_F(DesktopTest, ATickDueWhileAReactionsDialogIsOpenIsDropped)
{
    // A backup of the Dock settings alone is enough to make quitting ask, and the open dialog is
    // what this test needs.
    desktop.prefs.DockBackup = json {{"autohide", false}};
    int ticksDuringDialog = 0;
    // A modal dialog runs its own event loop, so the ticker can fire while the first poll is still
    // inside its reaction. This plays such a tick.
    shell.whileDialogOpen = [&] {
        ++ticksDuringDialog;
        desktop.poll();
    };
    shell.answers.push_back(0); // "取消": the application keeps running
    pollBatches({json::array({{{"kind", "quit"}}})});
    EXPECT_EQ(ticksDuringDialog, 1);
    EXPECT_EQ(native.count("events"), 1) << "no second batch while the first is handled";

    // The mark that a poll is under way has to be cleared after the dialog, or no later tick would
    // get through.
    pollBatches({json::array()});
    EXPECT_EQ(native.count("events"), 2) << "polling goes on once the dialog closed";
}

} // namespace
