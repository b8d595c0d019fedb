// Reactions to native events: the save-then-push path, pinning, ordering, policies,
// preferences, login placement, the installed scan and the simple forwards.
#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>

#include "fakes.h"
#include "tests/config/support/temp_dir.h"

using config::App;
using nlohmann::json;

namespace {

// Fields are filled by position: id, name, path, policy. An omitted policy becomes "auto", so two
// apps built without one compare equal in that field.
App app(std::string id, std::string name, std::string path, std::string policy = "auto")
{
    return {std::move(id), std::move(name), std::move(path), std::move(policy)};
}

// Value holds JSON text rather than a plain string: -1 becomes -1 in text form, while the text
// never keeps its quotes and becomes "never" with them. A null json, the default, leaves Value
// empty, which is how an event without a value looks.
host::NativeEvent event(std::string kind, json value = json(), App a = {}, std::string key = {})
{
    host::NativeEvent e;
    e.Kind = std::move(kind);
    e.App = std::move(a);
    e.Key = std::move(key);
    // Without this check a missing value would be dumped as the four letters null, which decoding
    // produces only for an explicit null in the event.
    if (!value.is_null())
        e.Value = value.dump();
    return e;
}

// Members are built from top to bottom and destroyed in reverse. The desktop is constructed with
// the shell and a path in the temporary folder, so both have to be declared before it and outlive
// it.
class Reactions : public ::testing::Test {
protected:
    TempDir dir;
    fakes::FakeShell shell;
    fakes::FakeNative native;
    host::Desktop desktop {shell, dir.file("data/config.json"), ""};

    // Also called by hand between the rows of EventValuesAreCheckedBeforeAnythingIsSaved, so it
    // must replace the whole record and not just amend it. It leaves the file on disk, the failure
    // text and the recorded commands alone; a test that runs it again has to clear those itself.
    void SetUp() override
    {
        desktop.native = native;
        desktop.prefs = config::Default();
        // B has no id and can only be recognised by its path, while A and C carry ids. The pin,
        // move and policy tests use this to cover both ways of matching.
        desktop.prefs.Pinned = {app("com.a", "A", "/Applications/A.app"), app("", "B", "/Applications/B.app"),
                                app("com.c", "C", "/Applications/C.app")};
    }

    // The existence of the file stands for "a save happened". A test that asks more than once must
    // remove the file in between.
    bool saved() const { return std::filesystem::exists(desktop.configPath); }
    // Names come in pinned order, so comparing the result checks the order as well as the
    // membership.
    std::vector<std::string> pinnedNames() const
    {
        std::vector<std::string> names;
        for (const auto& a : desktop.prefs.Pinned)
            names.push_back(a.Name);
        return names;
    }
    // Reads the file back through the real loader. If that gives no value, the result is a
    // default-constructed record and not config::Default(), so the caller sees differing values
    // instead of an exception.
    config::Preferences onDisk() const { return config::Load(desktop.configPath).value_or(config::Preferences {}); }
};

// Every reaction reaches the library through one exchange, which says so plainly while the
// library is not loaded instead of failing silently.
TEST_F(Reactions, ExchangesBeforeTheLibraryIsLoadedFailWithOneText)
{
    // Assigning nullptr empties the callable, which is the state the desktop is in before a
    // library is loaded.
    desktop.native = nullptr;
    desktop.prefs.DockBackup = json {{"autohide", false}};
    desktop.prefs.DockPersistent = true;
    for (const auto& e : {event("launch", json(), app("com.a", "A", "/A.app")), event("import"),
                          event("accessibilityRetry"), event("loadInstalled"), event("toggleDock")}) {
        SCOPED_TRACE(e.Kind);
        // A failure text stays until something replaces or clears it. Without emptying it here,
        // the text of the first event would satisfy the check for the four that follow.
        desktop.failure.clear();
        desktop.handleEvent(e);
        EXPECT_EQ(desktop.failure, "原生库尚未加载");
    }
    // An exchange that fails must end the reaction before the save, so none of the five events
    // leaves a config file behind.
    EXPECT_FALSE(saved());
}

// The new value has to turn up in three places: in memory, in the file and in the arguments of
// configure. A save that works also clears an older failure. The push has a fixed order: configure
// sends the record, snapshot is read after it, and the settings window is updated last.
TEST_F(Reactions, MutateSavesThenPushesTheNewRecord)
{
    desktop.failure = "old failure";
    desktop.mutate([](config::Preferences& p) { p.MaxIcons = 9; });
    EXPECT_EQ(desktop.prefs.MaxIcons, 9);
    EXPECT_EQ(onDisk().MaxIcons, 9);
    EXPECT_EQ(desktop.failure, "");
    EXPECT_EQ(native.commands(), (std::vector<std::string> {"configure", "snapshot", "settingsUpdate"}));
    EXPECT_EQ(native.lastArgs("configure")["maxIcons"], 9);
}

TEST_F(Reactions, FailedSaveKeepsMemoryAndTheStripAsTheyWere)
{
    // A plain file sits where the parent folder of the config would have to be, so the folder
    // can't be created. Unlike removing write permission, this makes the save fail for root as
    // well.
    dir.write("blocker", "a file where the data folder should be");
    desktop.configPath = dir.file("blocker/config.json");
    // Comparing the encoded text covers everything that encode writes, so a change outside the
    // pinned list would be noticed too.
    const auto before = config::encode(desktop.prefs, -1);

    desktop.handleEvent(event("pin", json(), app("com.new", "New", "/Applications/New.app")));

    EXPECT_TRUE(desktop.failure.starts_with("保存失败：")) << desktop.failure;
    // The prefix alone would leave the user without a cause. Checking for a longer text proves
    // that one follows, without fixing its wording, which depends on the system.
    EXPECT_GT(desktop.failure.size(), std::string("保存失败：").size());
    EXPECT_EQ(config::encode(desktop.prefs, -1), before);
    // The strip must not be given a record that was never stored, so a failed save stops before
    // configure.
    EXPECT_EQ(native.count("configure"), 0);
    EXPECT_EQ(native.count("settingsUpdate"), 1); // the banner reaches the settings window
}

TEST_F(Reactions, PinTogglesByIdentity)
{
    // Without an id the path decides. The doubled and the trailing slash are ignored, so this path
    // equals /Applications/B.app and B is unpinned, although the name differs.
    desktop.handleEvent(event("pin", json(), app("", "B again", "/Applications//B.app/")));
    EXPECT_EQ(pinnedNames(), (std::vector<std::string> {"A", "C"}));

    // With an id the path no longer counts: com.a is unpinned even though both name and path
    // differ from the pinned entry.
    desktop.handleEvent(event("pin", json(), app("com.a", "A elsewhere", "/Other/A.app")));
    EXPECT_EQ(pinnedNames(), (std::vector<std::string> {"C"}));

    // An app that isn't pinned yet goes to the end of the list, and its empty policy is stored as
    // "auto".
    desktop.handleEvent(event("pin", json(), app("", "D", "/Applications/D.app", "")));
    EXPECT_EQ(desktop.prefs.Pinned.back(), app("", "D", "/Applications/D.app", "auto"));

    native.clear();
    // An app with neither id nor path can't be identified, so the list stays as it is. The save
    // and the push still run once.
    desktop.handleEvent(event("pin", json(), app("", "No path", "")));
    EXPECT_EQ(pinnedNames(), (std::vector<std::string> {"C", "D"}));
    EXPECT_EQ(native.count("configure"), 1) << "saved even when nothing changed";
    EXPECT_EQ(onDisk().Pinned.size(), 2u);
}

// One row of the table below. `saves` tells whether the file is written and configure sent;
// `check` looks at the record in memory and, for rows that save, at the file too. A null check
// leaves the values unexamined.
struct ValueCase {
    const char* name;
    host::NativeEvent e;
    bool saves;
    std::function<void(const config::Preferences&)> check;
};

// Two outcomes that both leave the record unchanged are kept apart. A refused value, or a move of
// an app that isn't pinned, stops before the save. An accepted event that has no effect, such as
// moving the first app up or setting the policy of an unpinned app, still saves and pushes.
TEST_F(Reactions, EventValuesAreCheckedBeforeAnythingIsSaved)
{
    const App a = app("com.a", "A", "/x"), b = app("", "B", "/Applications/B.app"), outsider = app("com.z", "Z", "/z");
    // Builds a check for the pinned names. The inner lambda copies the list because it is called
    // long after `order` has returned.
    const auto order = [](std::vector<std::string> names) {
        return [names](const config::Preferences& p) {
            std::vector<std::string> got;
            for (const auto& x : p.Pinned)
                got.push_back(x.Name);
            EXPECT_EQ(got, names);
        };
    };
    // B starts at index 1: a step of 1 gives A, C, B and a step of -1 gives B, A, C. A step of 2
    // is refused, while -1.0 counts as -1. For maxIcons 12 is accepted and 13 and 1 are refused,
    // as is the text "7". Switches need a JSON boolean, so the number 1 doesn't turn centered on.
    const std::vector<ValueCase> cases = {
        {"move 2 is ignored", event("move", 2, b), false, order({"A", "B", "C"})},
        {"move of an unpinned app saves nothing", event("move", 1, outsider), false, order({"A", "B", "C"})},
        {"move without value", event("move", json(), b), false, order({"A", "B", "C"})},
        {"move the first up saves it unchanged", event("move", -1, a), true, order({"A", "B", "C"})},
        {"move down", event("move", 1, b), true, order({"A", "C", "B"})},
        {"move up written as 1.0 style", event("move", -1.0, b), true, order({"B", "A", "C"})},
        {"policy never is ignored", event("policy", "never", b), false, nullptr},
        {"policy of an unpinned app saves unchanged", event("policy", "always", outsider), true,
         [](auto& p) { EXPECT_EQ(p.Pinned[0].Policy, "auto"); }},
        {"policy applied", event("policy", "running", b), true,
         [](auto& p) { EXPECT_EQ(p.Pinned[1].Policy, "running"); }},
        {"maxIcons 13 is ignored", event("preference", 13, {}, "maxIcons"), false,
         [](auto& p) { EXPECT_EQ(p.MaxIcons, 5); }},
        {"maxIcons 1 is ignored", event("preference", 1, {}, "maxIcons"), false, nullptr},
        {"maxIcons as text is ignored", event("preference", "7", {}, "maxIcons"), false, nullptr},
        {"maxIcons 12 applied", event("preference", 12, {}, "maxIcons"), true,
         [](auto& p) { EXPECT_EQ(p.MaxIcons, 12); }},
        {"centered 1 is ignored", event("preference", 1, {}, "centered"), false,
         [](auto& p) { EXPECT_FALSE(p.Centered); }},
        {"centered true applied", event("preference", true, {}, "centered"), true,
         [](auto& p) { EXPECT_TRUE(p.Centered); }},
        {"showRunning false applied", event("preference", false, {}, "showRunning"), true,
         [](auto& p) { EXPECT_FALSE(p.ShowRunning); }},
        {"autoDedup false applied", event("preference", false, {}, "autoDedup"), true,
         [](auto& p) { EXPECT_FALSE(p.AutoDedup); }},
        {"key in another case changes nothing but saves", event("preference", false, {}, "ShowRunning"), true,
         [](auto& p) { EXPECT_TRUE(p.ShowRunning); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier rows have moved apps and changed switches, and each check assumes the starting
        // record.
        SetUp();
        // SetUp doesn't touch the file. If it stayed, saved() would be true for each row after the
        // first one that saves.
        std::filesystem::remove(desktop.configPath);
        native.clear();
        desktop.handleEvent(c.e);
        EXPECT_EQ(saved(), c.saves);
        // A save is followed by exactly one configure, and without a save the strip isn't touched.
        EXPECT_EQ(native.count("configure"), c.saves ? 1 : 0);
        if (c.check)
            c.check(desktop.prefs);
        // Running the same check on the file shows that the changed record was written and not the
        // one before it. Rows that save nothing have no file to read.
        if (c.check && c.saves)
            c.check(onDisk());
    }
}

TEST_F(Reactions, LoginWorksFromAnyLastingPlaceButNotATemporaryOne)
{
    // getenv may return null, and a std::string must not be built from that. The path is only
    // given to the fake shell as text, so it doesn't have to exist.
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "/root";
    const std::string refused =
        "砚舟正从临时或可移除的位置运行，下次登录时可能已不存在。请先放到固定位置，再启用自启。";
    // A refused place shows the fixed text and never reaches the shell. On Linux the link to a
    // running program's file gets " (deleted)" appended once that file is removed or replaced,
    // which is why such a path is refused even under /opt.
    struct Case {
        std::string exe;
        bool accepted;
    } cases[] = {
        {home + "/src/tolvane/build/Tolvane.app/Contents/MacOS/tabulo", true}, // a build tree
        {"/opt/Tolvane.app/Contents/MacOS/tabulo", true},
        {"/usr/lib/tolvane/Tolvane.app/Contents/MacOS/tabulo", true},
        {"/tmp/x/Tolvane.app/Contents/MacOS/tabulo", false},
        {"/tmpfiles/Tolvane.app/Contents/MacOS/tabulo", true}, // only the folder itself counts
        {"/var/tmp/Tolvane.app/Contents/MacOS/tabulo", false},
        {"/media/usb/Tolvane.app/Contents/MacOS/tabulo", false},
        {"/opt/Tolvane.app/Contents/MacOS/tabulo (deleted)", false}, // rebuilt since it started
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exe);
        shell.exePath = c.exe;
        shell.loginRequests.clear();
        desktop.failure.clear();
        desktop.handleEvent(event("login", true));
        EXPECT_EQ(desktop.failure, c.accepted ? "" : refused);
        // An accepted place leads to exactly one request to enable; a refused one leaves the list
        // empty.
        EXPECT_EQ(shell.loginRequests, c.accepted ? std::vector<bool> {true} : std::vector<bool> {});
    }

    shell.loginRequests.clear();
    // exePath still holds the last row's path, which was just refused for enabling. Switching off
    // must work from there as well, or the user could not undo an earlier choice.
    desktop.handleEvent(event("login", false));
    EXPECT_EQ(shell.loginRequests, std::vector<bool> {false}) << "disabling is never refused";

    shell.exePath = "/opt/Tolvane.app/Contents/MacOS/tabulo";
    // The place is accepted this time, so the request reaches the shell, and the shell's own error
    // is shown word for word.
    shell.loginError = "autostart folder is read-only";
    desktop.handleEvent(event("login", true));
    EXPECT_EQ(desktop.failure, "autostart folder is read-only");

    desktop.failure.clear();
    shell.loginRequests.clear();
    // A text isn't a boolean: the event is dropped with neither a request nor a message.
    desktop.handleEvent(event("login", "yes"));
    EXPECT_TRUE(shell.loginRequests.empty());
    EXPECT_EQ(desktop.failure, "");
}

TEST_F(Reactions, InstalledScanRunsOnceAtATime)
{
    // Background tasks now wait in shell.background until drain runs them, which lets the test
    // look at the state while a scan is still pending.
    shell.queueBackground = true;
    native.answer("installed", json::array());
    desktop.handleEvent(event("loadInstalled"));
    // The second event arrives while `loading` is set and must not queue another task.
    desktop.handleEvent(event("loadInstalled"));
    EXPECT_TRUE(desktop.loading);
    EXPECT_EQ(shell.background.size(), 1u);
    shell.drain();
    EXPECT_FALSE(desktop.loading);
    ASSERT_TRUE(desktop.installed.has_value());
    EXPECT_TRUE(desktop.installed->empty());
    EXPECT_EQ(native.count("installed"), 1);
    // The last update sent to the settings window has to carry the cleared flag, or the window
    // would still be told that a scan is running.
    EXPECT_EQ(native.lastArgs("settingsUpdate")["loading"], false);

    // A scan that found nothing is tried again; a list that was loaded once is kept.
    native.answer("installed", json::array({{{"id", "com.x"}, {"name", "X"}, {"path", "/x"}, {"policy", "auto"}}}));
    desktop.handleEvent(event("loadInstalled"));
    shell.drain();
    ASSERT_EQ(desktop.installed->size(), 1u);
    desktop.handleEvent(event("loadInstalled"));
    // The list now holds one app, so the event queues nothing. The count of 2 is made up of the
    // scan that came back empty and the one that found X.
    EXPECT_TRUE(shell.background.empty());
    EXPECT_EQ(native.count("installed"), 2);
}

// A null answer means the library is still reading the folders: the task asks again, and the list
// it then gets is the one shown, never an empty one in between.
TEST_F(Reactions, AnInstalledAnswerOfNullIsAskedAgainUntilTheListComes)
{
    shell.queueBackground = true;
    int asked = 0;
    // A copy of the fake's function, so that the replacement below can pass on the other commands.
    // It is captured by value because desktop.native itself is overwritten.
    const host::Invoke working = desktop.native;
    desktop.native = [&asked, working](const std::string& command,
                                       const nlohmann::ordered_json& args) -> base::Result<json> {
        // The count goes up only for "installed", since && stops early for other commands. Calls 1
        // and 2 get null; on call 3 the test 3 < 3 fails and the next condition returns the list.
        if (command == "installed" && ++asked < 3)
            return json(nullptr);
        if (command == "installed")
            return json::array({{{"id", "com.x"}, {"name", "X"}, {"path", "/x"}, {"policy", "auto"}}});
        return working(command, args);
    };
    desktop.handleEvent(event("loadInstalled"));
    shell.drain();
    // Two nulls and one list: the task asks no more once the list has come, and all of it happens
    // from a single event.
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(desktop.loading);
    EXPECT_TRUE(desktop.failure.empty()) << desktop.failure;
    ASSERT_TRUE(desktop.installed.has_value());
    EXPECT_EQ(desktop.installed->size(), 1u);
}

TEST_F(Reactions, AnInstalledScanThatThrowsReleasesItsFlagShowsTheErrorAndIsTriedAgain)
{
    shell.queueBackground = true;
    const host::Invoke working = desktop.native;
    desktop.native = [working](const std::string& command, const nlohmann::ordered_json& args) -> base::Result<json> {
        // This throws instead of returning an error result. The exception must not skip the code
        // that clears `loading`, because with the flag left on, later loadInstalled events would
        // be ignored as duplicates.
        if (command == "installed")
            throw std::runtime_error("扫描中断");
        return working(command, args);
    };
    desktop.handleEvent(event("loadInstalled"));
    shell.drain();
    EXPECT_FALSE(desktop.loading);
    EXPECT_EQ(desktop.failure, "扫描中断");
    EXPECT_EQ(native.lastArgs("settingsUpdate")["loading"], false);

    // The failed scan left no list behind, so with the working function back in place the next
    // event has to start a new scan.
    desktop.native = working;
    native.answer("installed", json::array({{{"id", "com.x"}, {"name", "X"}, {"path", "/x"}, {"policy", "auto"}}}));
    desktop.handleEvent(event("loadInstalled"));
    shell.drain();
    ASSERT_TRUE(desktop.installed.has_value());
    EXPECT_EQ(desktop.installed->size(), 1u);
}

TEST_F(Reactions, FailedInstalledScanKeepsThePreviousList)
{
    // The old list is empty on purpose: a failure must leave the optional filled and not reset it
    // to "never loaded".
    desktop.installed = std::vector<App> {};
    native.fail("installed", "扫描失败");
    // Called directly and without drain. The checks that follow rely on the fake shell running the
    // task at once while queueBackground is off.
    desktop.loadInstalled();
    EXPECT_EQ(desktop.failure, "扫描失败");
    EXPECT_FALSE(desktop.loading);
    EXPECT_TRUE(desktop.installed.has_value());
}

TEST_F(Reactions, ForwardsAndBanners)
{
    desktop.handleEvent(event("launch", json(), app("com.a", "A", "/a")));
    // The app is sent as a whole, policy included, with lower-case keys.
    EXPECT_EQ(native.lastArgs("launch"), (json {{"id", "com.a"}, {"name", "A"}, {"path", "/a"}, {"policy", "auto"}}));
    native.fail("launch", "无法打开");
    desktop.handleEvent(event("launch", json(), app("com.a", "A", "/a")));
    EXPECT_EQ(desktop.failure, "无法打开");

    desktop.handleEvent(event("dismissMessage"));
    EXPECT_EQ(desktop.failure, "");

    host::NativeEvent error = event("error");
    // The text of an error event travels in Message, not in Value.
    error.Message = "Dock 隐藏校准失败：x";
    native.clear();
    desktop.handleEvent(error);
    EXPECT_EQ(desktop.failure, "Dock 隐藏校准失败：x");
    // The update comes before the show, so the window already has the banner when it appears.
    EXPECT_EQ(native.commands(), (std::vector<std::string> {"settingsUpdate", "settingsShow"}));

    native.clear();
    desktop.handleEvent(event("permission"));
    // The permission event asks with a prompt, while accessibilityRetry only checks and sends
    // false.
    EXPECT_EQ(native.lastArgs("permission"), (json {{"prompt", true}}));
    EXPECT_EQ(
        shell.openedLinks,
        std::vector<std::string> {"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"});

    native.clear();
    // Four events but three commands: an unknown kind is ignored. hideSettings is sent as
    // settingsHide, the other two keep their names.
    for (const char* kind : {"screenRetry", "hideSettings", "screenPermission", "noSuchKind"})
        desktop.handleEvent(event(kind));
    EXPECT_EQ(native.commands(), (std::vector<std::string> {"screenRetry", "settingsHide", "screenPermission"}));

    host::NativeEvent result = event("screenResult");
    result.Message = "屏幕录制权限已生效。";
    desktop.handleEvent(result);
    // A screen result is shown as a message and not as a failure, though both arrive in the
    // event's Message.
    EXPECT_EQ(desktop.message, "屏幕录制权限已生效。");

    shell.exePath = "/Applications/Tolvane.app/Contents/MacOS/tabulo";
    desktop.handleEvent(event("recovery"));
    // The path is built from the bundle folder, three levels above the executable, with
    // Contents/Resources added.
    EXPECT_EQ(shell.openedPaths, std::vector<std::string> {"/Applications/Tolvane.app/Contents/Resources/RECOVERY.md"});
}

TEST_F(Reactions, AccessibilityRetryReportsAndReadsTheState)
{
    // One retry asks two things: the permission answer selects the message, and the snapshot
    // answer fills the desktop's state.
    native.answer("permission", {{"trusted", true}});
    native.answer("snapshot", {{"trusted", true}, {"width", 120}});
    desktop.handleEvent(event("accessibilityRetry"));
    EXPECT_EQ(native.lastArgs("permission"), (json {{"prompt", false}}));
    EXPECT_EQ(desktop.message, "已找到系统托盘，可识别应用的托盘图标。");
    EXPECT_TRUE(desktop.state.Trusted);
    EXPECT_EQ(desktop.state.Width, 120);

    // The snapshot still answers with trusted set to true, so the changed message shows that the
    // text follows the permission answer alone.
    native.answer("permission", {{"trusted", false}});
    desktop.handleEvent(event("accessibilityRetry"));
    EXPECT_EQ(desktop.message, "仍未找到系统托盘或 StatusNotifier 宿主；启动带托盘的面板后再检测。");

    native.fail("permission", "原生错误");
    desktop.handleEvent(event("accessibilityRetry"));
    EXPECT_EQ(desktop.failure, "原生错误");
    // Three retries, three snapshots: the state is read again even after the permission call has
    // failed.
    EXPECT_EQ(native.count("snapshot"), 3);
}

TEST_F(Reactions, UndoImportRestoresAndSaysSo)
{
    // The saved list holds only A, so B and C must be gone afterwards. The undo flag is cleared in
    // the file too, which uses the undo up.
    desktop.prefs.Undo = {app("com.a", "A", "/Applications/A.app")};
    desktop.prefs.HasUndo = true;
    desktop.handleEvent(event("undoImport"));
    EXPECT_EQ(pinnedNames(), std::vector<std::string> {"A"});
    EXPECT_FALSE(onDisk().HasUndo);
    EXPECT_EQ(desktop.message, "已恢复导入前的固定列表。");

    // Emptied first, so the check below can't pass on the text left by the first undo.
    desktop.message.clear();
    desktop.handleEvent(event("undoImport"));
    EXPECT_EQ(desktop.message, "已恢复导入前的固定列表。") << "also when there was nothing to restore";
}

} // namespace
