// Persistent Dock hiding and restoring with its backup, and the Dock import.
#include <filesystem>

#include <gtest/gtest.h>

#include "fakes.h"
#include "tests/config/support/temp_dir.h"

using config::App;
using nlohmann::json;

namespace {

// Runs a host::Desktop against a scripted shell and a scripted native library and judges each
// hide, restore or import by what the user is shown, which native commands go out in which order,
// and what ends up in the config file. A test queues its dialog answers and native replies first,
// then calls the flow directly or through an event. Replies are used up one per call, so a flow
// that runs twice needs its reply queued again. An unscripted dialog counts as cancelled, and an
// unscripted command succeeds with an empty object.
const std::string hideTitle = "持续隐藏底部 Dock？";
const std::string restoreTitle = "恢复原生 Dock？";
const std::string unchangedDetail = "还原开启隐藏前的两项原值，并重启 Dock。原有固定应用和顺序保留。";
const std::string changedDetail =
    "Dock 偏好已发生变化。恢复会覆盖 autohide 和 autohide-delay 两项并重启 Dock，其他设置保持不变。";
const std::string hiddenMessage = "底部 Dock 已持续隐藏，退出或重开后保留，可在此恢复原设置。";
const std::string restoredMessage = "已恢复原生 Dock，持续隐藏已关闭。";
// Serves both as a scripted dockRead error and as the expected failure text. A scripted error
// carries nothing but its string, so this wording alone tells a missing Dock from other read
// errors in the restore tests.
const std::string noDock = "未检测到 Dock：本桌面没有运行 Plank 或 GNOME 的 Dock，无法隐藏或导入。";

const json userDock = {{"autohide", false}, {"autohide-delay", 0.5}};
// The state in which a restore counts as unchanged. With the same delay but autohide false, the
// dialog switches to changedDetail.
const json hiddenDock = {{"autohide", true}, {"autohide-delay", 315360000.0}};

App app(std::string id, std::string name, std::string path)
{
    return {std::move(id), std::move(name), std::move(path), "auto"};
}

json appJson(const App& a) { return {{"id", a.ID}, {"name", a.Name}, {"path", a.Path}, {"policy", a.Policy}}; }

host::NativeEvent kindOnly(std::string kind)
{
    host::NativeEvent e;
    e.Kind = std::move(kind);
    return e;
}

// Members are initialised in declaration order, and desktop is built from shell and dir, so both
// must stay declared above it.
class DockFlows : public ::testing::Test {
protected:
    TempDir dir;
    fakes::FakeShell shell;
    fakes::FakeNative native;
    host::Desktop desktop {shell, dir.file("config.json"), ""};

    void SetUp() override
    {
        // The copy shares its record with the fixture's native, so replies queued later in a test
        // still reach desktop and its calls show up here.
        desktop.native = native;
        // Set in memory only. No config file exists until a flow or persistentlyHidden() saves
        // one, which is what makes saved() meaningful.
        desktop.prefs = config::Default();
    }
    // Puts the same state in memory and on disk, as after a completed hide, without sending native
    // commands. It can be called again in the middle of a test to bring the state back.
    void persistentlyHidden(json backup = userDock)
    {
        desktop.prefs.DockBackup = std::move(backup);
        desktop.prefs.DockPersistent = true;
        ASSERT_TRUE(config::Save(desktop.configPath, desktop.prefs));
    }
    // A file that is missing or fails to load reads as a default-constructed Preferences instead
    // of stopping the test.
    config::Preferences onDisk() const { return config::Load(desktop.configPath).value_or(config::Preferences {}); }
    bool saved() const { return std::filesystem::exists(desktop.configPath); }
};

// No answer is queued, so the fake returns 0, the index of the cancel button. The empty call list
// shows that the question comes before even the first dockRead.
TEST_F(DockFlows, HideAsksFirstAndCancelChangesNothing)
{
    desktop.handleEvent(kindOnly("toggleDock"));
    ASSERT_EQ(shell.dialogs.size(), 1u);
    const auto& d = shell.dialogs[0];
    EXPECT_EQ(d.type, "warning");
    EXPECT_EQ(d.title, hideTitle);
    EXPECT_EQ(d.message, hideTitle);
    EXPECT_EQ(d.detail,
              "保存原设置，延长弹出延迟，并在启动、唤醒及运行期间自动保持。需要重启 Dock，可能短暂影响桌面与 "
              "工作区。退出后仍隐藏，可随时恢复。此方式依赖系统未公开偏好。");
    EXPECT_EQ(d.buttons, (std::vector<std::string> {"取消", "保存并应用"}));
    EXPECT_TRUE(native.calls().empty());
    EXPECT_FALSE(saved());
    EXPECT_EQ(desktop.message, "");
}

TEST_F(DockFlows, HideSavesTheBackupOnceAndTheFlag)
{
    shell.answers = {1};
    // The null delay must survive the save and load as null. In a JSON comparison an object
    // lacking the key would not be equal.
    native.answer("dockRead", {{"autohide", false}, {"autohide-delay", nullptr}});
    desktop.toggleDock();
    EXPECT_EQ(native.commands(), (std::vector<std::string> {"dockRead", "configure", "snapshot", "settingsUpdate"}));
    EXPECT_EQ(native.lastArgs("configure")["dockPersistent"], true);
    EXPECT_EQ(desktop.message, hiddenMessage);
    const auto first = onDisk();
    EXPECT_TRUE(first.DockPersistent);
    EXPECT_EQ(*first.DockBackup, (json {{"autohide", false}, {"autohide-delay", nullptr}}));

    // The switch given twice: the second call keeps the first backup and only confirms the flag.
    native.clear();
    // The Dock now reads as hidden. Were this taken as a new backup, a later restore would write
    // the hidden state back and the user's own values would be lost.
    native.answer("dockRead", hiddenDock);
    desktop.setDockHidden(true, false);
    EXPECT_EQ(native.count("dockRead"), 1) << "read only to know a Dock is there";
    EXPECT_EQ(native.count("configure"), 1);
    EXPECT_EQ(*onDisk().DockBackup, *first.DockBackup);
    EXPECT_EQ(shell.dialogs.size(), 1u);
}

TEST_F(DockFlows, HideStopsWhenTheDockCannotBeRead)
{
    native.fail("dockRead", "读取失败");
    desktop.setDockHidden(true, false);
    EXPECT_EQ(desktop.failure, "读取失败");
    EXPECT_EQ(desktop.message, "");
    EXPECT_FALSE(saved());

    // With a backup from earlier and no Dock now, the flag is not saved either.
    desktop.prefs.DockBackup = userDock;
    // The backup already exists here, so the read serves only to find out whether there is a Dock,
    // and its failure must still stop the hide.
    native.fail("dockRead", noDock);
    desktop.setDockHidden(true, false);
    EXPECT_EQ(desktop.failure, noDock);
    EXPECT_FALSE(saved());
    EXPECT_FALSE(desktop.prefs.DockPersistent);
    // Without a backup the next hide has to take one from the reply, which is where the empty
    // object matters.
    desktop.prefs.DockBackup.reset();

    // An empty answer would leave the flag without anything to restore from.
    native.answer("dockRead", json::object());
    desktop.setDockHidden(true, false);
    EXPECT_FALSE(saved());
    EXPECT_NE(desktop.failure, "");
    EXPECT_FALSE(desktop.prefs.DockPersistent);
}

TEST_F(DockFlows, HideWithAFailedSaveShowsNoSuccess)
{
    dir.write("blocker", "x");
    // A regular file stands where the path needs a directory, so the save fails whatever the
    // permissions are.
    desktop.configPath = dir.file("blocker/config.json");
    native.answer("dockRead", userDock);
    desktop.setDockHidden(true, false);
    EXPECT_TRUE(desktop.failure.starts_with("保存失败："));
    EXPECT_EQ(desktop.message, "");
    EXPECT_FALSE(desktop.prefs.DockPersistent);
    // The native side must not be told to keep the Dock hidden when the flag never reached the
    // disk.
    EXPECT_EQ(native.count("configure"), 0);
}

TEST_F(DockFlows, RestoreChoosesTheDetailByTheCurrentDock)
{
    persistentlyHidden();
    native.answer("dockRead", hiddenDock);
    desktop.toggleDock(); // cancelled
    ASSERT_EQ(shell.dialogs.size(), 1u);
    EXPECT_EQ(shell.dialogs[0].title, restoreTitle);
    EXPECT_EQ(shell.dialogs[0].detail, unchangedDetail);
    EXPECT_EQ(shell.dialogs[0].buttons, (std::vector<std::string> {"取消", "恢复 Dock"}));
    // The read comes before the dialog because its result picks the detail text. Cancelling then
    // sends nothing more.
    EXPECT_EQ(native.commands(), std::vector<std::string> {"dockRead"});
    EXPECT_TRUE(onDisk().DockPersistent);

    // The user turned autohide off by hand meanwhile: confirming still writes the backup.
    native.clear();
    shell.answers = {1};
    native.answer("dockRead", {{"autohide", false}, {"autohide-delay", 315360000.0}});
    desktop.toggleDock();
    EXPECT_EQ(shell.dialogs.back().detail, changedDetail);
    // The order matters: dockSuspend precedes the write, and configure follows once the original
    // values are back.
    EXPECT_EQ(
        native.commands(),
        (std::vector<std::string> {"dockRead", "dockSuspend", "dockWrite", "configure", "snapshot", "settingsUpdate"}));
    EXPECT_EQ(native.lastArgs("dockWrite"), userDock);
    EXPECT_EQ(desktop.message, restoredMessage);
    const auto after = onDisk();
    EXPECT_FALSE(after.DockPersistent);
    EXPECT_FALSE(after.DockBackup.has_value());
    // The key has to be gone from the file text itself, not stored as null.
    EXPECT_EQ(TempDir::read(desktop.configPath).find("dockBackup"), std::string::npos);
}

TEST_F(DockFlows, RestoreSendsANullDelayUnchanged)
{
    persistentlyHidden({{"autohide", false}, {"autohide-delay", nullptr}});
    native.answer("dockRead", hiddenDock);
    desktop.setDockHidden(false, false);
    EXPECT_TRUE(shell.dialogs.empty());
    EXPECT_EQ(native.lastArgs("dockWrite"), (json {{"autohide", false}, {"autohide-delay", nullptr}}));
}

// Even with confirmation requested, the flow ends before any dialog or dockRead, as there is
// nothing to write back.
TEST_F(DockFlows, RestoreWithoutBackupDoesNothing)
{
    desktop.setDockHidden(false, true);
    EXPECT_TRUE(shell.dialogs.empty());
    EXPECT_TRUE(native.calls().empty());
    EXPECT_EQ(desktop.message, "");
    EXPECT_FALSE(saved());
}

// A missing Dock is treated as a successful switch-off: no dockWrite is sent, the result is a
// message and not a failure, and the backup stays for the next hide.
TEST_F(DockFlows, RestoreWhenTheHiddenDockIsGoneTurnsTheFlagOffAndKeepsTheBackup)
{
    persistentlyHidden();
    native.fail("dockRead", noDock);
    desktop.toggleDock();
    EXPECT_TRUE(shell.dialogs.empty()) << "nothing is written, so nothing to confirm";
    EXPECT_EQ(native.commands(),
              (std::vector<std::string> {"dockRead", "dockSuspend", "configure", "snapshot", "settingsUpdate"}));
    EXPECT_EQ(native.lastArgs("configure")["dockPersistent"], false);
    EXPECT_EQ(desktop.failure, "");
    EXPECT_EQ(desktop.message, "未检测到 Dock，持续隐藏已关闭。原设置的备份保留，下次开启时沿用。");
    EXPECT_FALSE(onDisk().DockPersistent);
    EXPECT_EQ(*onDisk().DockBackup, userDock);

    // Another read failure is no sign the Dock is gone: the flag stays.
    persistentlyHidden();
    native.clear();
    native.fail("dockRead", "未能读取当前 Dock 配置，原设置保持不变。");
    desktop.toggleDock();
    EXPECT_TRUE(onDisk().DockPersistent);
    EXPECT_EQ(native.commands(), std::vector<std::string> {"dockRead"});
}

// The toggle follows the flag and not the backup, so this state takes the restore path. With no
// values to write back, it skips the dialog and dockWrite and just clears the flag.
TEST_F(DockFlows, RestoreOfAFlagWithoutBackupTurnsItOff)
{
    desktop.prefs.DockPersistent = true; // only a hand-edited file holds this
    desktop.toggleDock();
    EXPECT_TRUE(shell.dialogs.empty());
    EXPECT_EQ(native.count("dockWrite"), 0);
    EXPECT_FALSE(onDisk().DockPersistent);
    EXPECT_EQ(native.lastArgs("configure")["dockPersistent"], false);
}

TEST_F(DockFlows, FailedDockWriteKeepsTheBackupAndResumesTheKeeper)
{
    persistentlyHidden();
    native.answer("dockRead", hiddenDock);
    native.fail("dockWrite", "设置已保存，但 Dock 未能刷新。请注销后重新登录。");
    desktop.setDockHidden(false, false);
    EXPECT_EQ(desktop.failure, "设置已保存，但 Dock 未能刷新。请注销后重新登录。");
    EXPECT_EQ(desktop.message, "");
    // lastArgs looks at the latest configure, so the flow must end with the flag sent as true
    // after the failed write.
    EXPECT_EQ(native.lastArgs("configure")["dockPersistent"], true);
    EXPECT_TRUE(desktop.prefs.DockBackup.has_value());
    EXPECT_TRUE(onDisk().DockPersistent);
}

TEST_F(DockFlows, AcceptanceModeRefusesDockWrites)
{
    host::Desktop qa {shell, dir.file("config.json"), dir.file("qa")};
    qa.native = native;
    qa.prefs = config::Default();
    qa.setDockHidden(true, false);
    EXPECT_EQ(qa.failure, "验收模式禁用 Dock 写入。");
    // Gives the restore something to do. Without a backup it could end early, as in
    // RestoreWithoutBackupDoesNothing, and never reach the refusal.
    qa.prefs.DockBackup = userDock;
    // Cleared so that the next check cannot pass on the text left by the refused hide.
    qa.failure.clear();
    qa.setDockHidden(false, true);
    EXPECT_EQ(qa.failure, "验收模式禁用 Dock 写入。");
    EXPECT_TRUE(native.calls().empty());
    EXPECT_TRUE(shell.dialogs.empty());
}

TEST_F(DockFlows, ImportOfKnownAppsSavesNothingAndKeepsTheUndo)
{
    const App a = app("com.a", "A", "/Applications/A.app"), b = app("", "B", "/Applications/B.app");
    desktop.prefs.Pinned = {a, b};
    // Differs from Pinned on purpose: an import that recorded an undo would replace {a} with {a,
    // b}.
    desktop.prefs.Undo = {a};
    desktop.prefs.HasUndo = true;
    desktop.failure = "earlier";
    // B has no id, so it can only be recognised by its path, and the doubled slash must not make
    // it look new. Both entries are therefore known: 0 added, 2 present.
    native.answer("import",
                  {{"apps", {appJson(a), appJson(app("", "B", "/Applications//B.app"))}},
                   {"skipped", json::array()},
                   {"sourceCount", 2},
                   {"readable", true}});
    desktop.handleEvent(kindOnly("import"));
    EXPECT_FALSE(saved());
    EXPECT_EQ(native.count("configure"), 0);
    EXPECT_EQ(desktop.failure, "");
    EXPECT_EQ(desktop.prefs.Undo, std::vector<App> {a});
    EXPECT_TRUE(desktop.prefs.HasUndo);
    EXPECT_EQ(desktop.message, "已新增 0 个应用，2 个已存在，跳过 0 项。原 Dock 保持不变。");
}

TEST_F(DockFlows, ImportAddsRecordsTheUndoAndListsTheSkipped)
{
    const App a = app("com.a", "A", "/Applications/A.app");
    desktop.prefs.Pinned = {a};
    // Of three entries only N is added, so Pinned grows from 1 to 2. The message's second number
    // is the remainder, 3 - 1 = 2, which takes in both the known A and the nameless M. The undo
    // holds the list from before the import, {a}.
    native.answer("import",
                  {{"apps",
                    {appJson(a), appJson(app("com.n", "N", "/Applications/N.app")),
                     appJson(app("com.m", "", "/Applications/M.app"))}},
                   {"skipped", {"下载", "Finder"}},
                   {"readable", true}});
    desktop.importDock();
    EXPECT_EQ(desktop.message, "已新增 1 个应用，2 个已存在，跳过 2 项。原 Dock 保持不变。 跳过：下载、Finder");
    const auto file = onDisk();
    EXPECT_EQ(file.Pinned.size(), 2u);
    EXPECT_EQ(file.Undo, std::vector<App> {a});
    EXPECT_TRUE(file.HasUndo);
}

TEST_F(DockFlows, ImportFailures)
{
    native.fail("import", "原生错误");
    desktop.importDock();
    EXPECT_EQ(desktop.failure, "原生错误");

    // An unreadable Dock also yields an empty list, so readable must be checked or this would be
    // reported as an import of 0 apps.
    native.answer("import", {{"apps", json::array()}, {"skipped", json::array()}, {"readable", false}});
    desktop.importDock();
    EXPECT_EQ(desktop.failure, "未能读取当前 Dock 配置，原设置保持不变。");

    desktop.failure.clear();
    // A reply of the wrong type must end as a failure text, not as an exception escaping
    // importDock. The failure was cleared above so that this call has to set it.
    native.answer("import", {{"apps", "not a list"}, {"readable", true}});
    desktop.importDock();
    EXPECT_NE(desktop.failure, "");
    EXPECT_EQ(desktop.message, "");
    EXPECT_FALSE(saved());
}

} // namespace
