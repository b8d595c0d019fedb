// Launching, the icon context menu, the all-applications menu and the events they queue.
#include <filesystem>
#include <fstream>

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include "native/controller/native_controller.h"
#include "support/fakes.h"

using nlohmann::json;

namespace tabulo::testing {
namespace {

// Drives NativeController against a fake platform and checks what comes out of it: the paths the
// fake workspace was asked to open or select, the events drained by takeEvents, and the lastAction
// of the snapshot. Each test prepares the fake workspace first, then calls the controller, then
// compares. Menus are taken as objects and their items triggered directly. Since takeEvents
// empties the queue, each comparison covers just what happened since the call before it.
class LaunchingTest : public ::testing::Test {
protected:
    LaunchingTest()
        : controller(fakePlatform(fake))
    {
    }

    // Separators become "---", so a comparison also fixes where the groups of the menu begin and
    // end.
    static std::vector<std::string> titles(const QMenu& menu)
    {
        std::vector<std::string> out;
        for (QAction* a : menu.actions())
            out.push_back(a->isSeparator() ? "---" : a->text().toStdString());
        return out;
    }
    // Compares the whole text, so the running marker would count as part of a title. The result is
    // null when nothing fits, and callers use it at once, so the titles they pass must match
    // exactly.
    static QAction* item(const QMenu& menu, const QString& title)
    {
        for (QAction* a : menu.actions())
            if (a->text() == title)
                return a;
        return nullptr;
    }

    // Must stay above controller: members are built in declaration order, and the constructor
    // hands this object to fakePlatform. The reverse order of destruction also keeps it alive
    // until the controller is gone.
    FakePlatform fake {};
    NativeController controller;
};

TEST_F(LaunchingTest, LaunchOpensThePathOrTheRegisteredAppOrReportsItMissing)
{
    // A real file is needed, because launch goes by whether the given path exists. The other two
    // paths below are under a folder that does not exist.
    const auto existing = std::filesystem::temp_directory_path() / "tabulo-launch-existing.desktop";
    std::ofstream(existing) << "[Desktop Entry]\n";
    fake.workspace->registered["moved.desktop"] = "/usr/share/applications/moved.desktop";

    // The three launches walk down the fallbacks: the path exists and is opened as given; the path
    // is gone but the identifier is registered, so the registered path is opened; neither helps,
    // so nothing opens and an error names the entry by its display name.
    controller.launch({"here.desktop", "Here", existing.string(), "auto"});
    controller.launch({"moved.desktop", "Moved", "/gone/moved.desktop", "auto"});
    controller.launch({"gone.desktop", "旧应用", "/gone/gone.desktop", "auto"});
    EXPECT_EQ(fake.workspace->opened,
              (std::vector<std::string> {existing.string(), "/usr/share/applications/moved.desktop"}));
    EXPECT_EQ(controller.takeEvents(),
              json::array({{{"kind", "error"}, {"message", "找不到 旧应用，请在设置中移除或重新导入。"}}}));
    // The action is recorded even though this launch failed.
    EXPECT_EQ(controller.snapshot()["lastAction"], "launch:gone.desktop");

    // The file is still there, so the failure now comes from opening it, and the message carries
    // the workspace's own reason instead of the "not found" text.
    fake.workspace->openError = "Permission denied";
    controller.launch({"here.desktop", "Here", existing.string(), "auto"});
    EXPECT_EQ(controller.takeEvents(), json::array({{{"kind", "error"}, {"message", "打开失败：Permission denied"}}}));
    std::filesystem::remove(existing);
}

TEST_F(LaunchingTest, AnIdentifierIsLookedUpOnlyOnceTheApplicationsAreKnown)
{
    fake.workspace->known = false;
    fake.workspace->registered["moved.desktop"] = "/usr/share/applications/moved.desktop";
    controller.launch({"moved.desktop", "Moved", "/gone/moved.desktop", "auto"});
    // Not "not found" from an index that was never read.
    EXPECT_TRUE(fake.workspace->opened.empty());
    EXPECT_EQ(controller.takeEvents(), json::array());
    // The waiting launch is carried out from here, without a second call to launch.
    fake.workspace->applicationsRead();
    EXPECT_EQ(fake.workspace->opened, (std::vector<std::string> {"/usr/share/applications/moved.desktop"}));
    EXPECT_EQ(controller.takeEvents(), json::array());
}

TEST_F(LaunchingTest, ContextMenuOffersPinOrUnpinAndQueuesThePinEvent)
{
    controller.start();
    controller.configure({{"pinned", {{{"id", "p"}, {"name", "P"}, {"path", "/apps/p"}, {"policy", "always"}}}}});

    // Same entry as the pinned one, so the second item offers to unpin. The entry further down is
    // not in the pinned list and gets the pin item.
    auto pinnedMenu = controller.contextMenuFor({"p", "P", "/apps/p", "always"});
    EXPECT_EQ(titles(*pinnedMenu), (std::vector<std::string> {"打开 / 切换", "取消固定", "在文件管理器中显示"}));

    const AppEntry runningOne {"r.desktop", "R", "/apps/r.desktop", "auto"};
    auto menu = controller.contextMenuFor(runningOne);
    EXPECT_EQ(titles(*menu), (std::vector<std::string> {"打开 / 切换", "固定到应用栏", "在文件管理器中显示"}));
    // Triggered in this order on purpose: the events are compared as a sequence, pin before error.
    // Revealing leaves no event and shows up in the workspace's selected list.
    item(*menu, "固定到应用栏")->trigger();
    item(*menu, "在文件管理器中显示")->trigger();
    item(*menu, "打开 / 切换")->trigger();
    // Opening an entry whose file is gone and whose id nobody knows reports it.
    EXPECT_EQ(controller.takeEvents(),
              json::array({{{"kind", "pin"}, {"app", runningOne.toJson()}},
                           {{"kind", "error"}, {"message", "找不到 R，请在设置中移除或重新导入。"}}}));
    EXPECT_EQ(fake.workspace->selected, (std::vector<std::string> {"/apps/r.desktop"}));
}

TEST_F(LaunchingTest, AllMenuListsPinnedThenRunningAppsWithMarkers)
{
    fake.workspace->setApps({
        "10|bg.desktop|/apps/bg.desktop|Background|accessory", // pinned and running in the background
        "11|p.desktop|/apps/p.desktop|P again", // pinned: not listed twice
        "12|r.desktop|/apps/r.desktop|Running",
        "13|nopath||No path", // listed here although the strip skips it
        "14|tray.desktop|/apps/tray.desktop|Tray|accessory", // not pinned, not regular: not listed
    });
    controller.start();
    // Running applications are listed although showRunning is false. "P twin" shares its
    // identifier with "P" but has a path no running row has, yet both carry the marker: running is
    // decided by identifier. "Off" matches no row and stays unmarked.
    controller.configure(
        {{"showRunning", false},
         {"pinned",
          {{{"id", "p.desktop"}, {"name", "P"}, {"path", "/apps/p.desktop"}, {"policy", "always"}},
           {{"id", "bg.desktop"}, {"name", "Background"}, {"path", "/apps/bg.desktop"}, {"policy", "always"}},
           {{"id", "p.desktop"}, {"name", "P twin"}, {"path", "/apps/p2.desktop"}, {"policy", "always"}},
           {{"id", "off.desktop"}, {"name", "Off"}, {"path", "/apps/off.desktop"}, {"policy", "always"}}}}});

    auto menu = controller.allApplicationsMenu();
    EXPECT_EQ(titles(*menu),
              (std::vector<std::string> {"砚舟 · 所有应用", "P  •", "Background  •", "P twin  •", "Off", "Running  •",
                                         "No path  •", "---", "设置…", "退出 砚舟"}));
    // Row 0 is the heading, which cannot be chosen; row 1 is the first application.
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    EXPECT_FALSE(menu->actions()[1]->icon().isNull());

    item(*menu, "设置…")->trigger();
    item(*menu, "退出 砚舟")->trigger();
    EXPECT_EQ(controller.takeEvents(), json::parse(R"([{"kind":"settings"},{"kind":"quit"}])"));

    controller.allMenu();
    EXPECT_EQ(controller.snapshot()["lastAction"], "all");
}

TEST_F(LaunchingTest, IconsAreFetchedOncePerPathUntilTheApplicationsChange)
{
    controller.start();
    controller.configure({{"pinned",
                           {{{"id", "a"}, {"name", "A"}, {"path", "/apps/a"}, {"policy", "always"}},
                            {{"id", "b"}, {"name", "B"}, {"path", "/apps/a"}, {"policy", "always"}}}}});
    // Two entries with one path, in two menus, make four uses of the icon but a single fetch, so
    // the cache goes by path and not by identifier.
    controller.allApplicationsMenu();
    controller.allApplicationsMenu();
    EXPECT_EQ(fake.workspace->iconFetches, 1);
    // A reinstalled application's new icon shows after the change, not after a restart.
    fake.workspace->applicationsRead();
    controller.allApplicationsMenu();
    // One fetch more, not two: the entries share the refreshed icon as well.
    EXPECT_EQ(fake.workspace->iconFetches, 2);
}

} // namespace
} // namespace tabulo::testing
