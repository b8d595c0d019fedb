// The menus part alone: what each menu offers, what its items do, and one menu on screen at a time.
#include <QAction>
#include <QApplication>
#include <QMenu>

#include <gtest/gtest.h>

#include "native/controller/menus.h"
#include "support/fakes.h"

using nlohmann::json;

namespace tabulo::testing {
namespace {

// Tests Menus without a controller, replacing it with three callbacks that record queued events,
// launched identifiers and the number of pointer releases. Menus built by contextMenu and allMenu
// have their items triggered directly, and the records are then compared; revealing a file goes to
// the fake workspace instead. The last test puts menus on screen through popUp and close.
class MenusTest : public ::testing::Test {
protected:
    MenusTest()
        : platform(fakePlatform(fake))
        , menus(
              platform, [this](const json& e) { events.push_back(e); },
              [this](const AppEntry& e) { launched.push_back(e.id); }, [this] { ++released; })
    {
    }
    static QAction* item(const QMenu& menu, const QString& title)
    {
        for (QAction* a : menu.actions())
            if (a->text() == title)
                return a;
        return nullptr;
    }
    static std::vector<std::string> titles(const QMenu& menu)
    {
        std::vector<std::string> out;
        for (QAction* a : menu.actions())
            out.push_back(a->isSeparator() ? "---" : a->text().toStdString());
        return out;
    }

    FakePlatform fake {};
    ControllerPlatform platform;
    std::vector<json> events;
    std::vector<std::string> launched;
    int released = 0;
    // Comes after the platform and the records: the callbacks it receives write to events,
    // launched and released, which must exist before it and outlive it.
    Menus menus;
    const AppEntry mail {"mail", "Mail", "/apps/mail", "auto"};
};

TEST_F(MenusTest, TheContextMenuOpensPinsAndReveals)
{
    auto menu = menus.contextMenu(mail, false);
    EXPECT_EQ(titles(*menu), (std::vector<std::string> {"打开 / 切换", "固定到应用栏", "在文件管理器中显示"}));
    item(*menu, "打开 / 切换")->trigger();
    item(*menu, "固定到应用栏")->trigger();
    item(*menu, "在文件管理器中显示")->trigger();
    // Opening goes straight to the launch callback and queues nothing, so the pin is the only
    // event.
    EXPECT_EQ(launched, std::vector<std::string> {"mail"});
    EXPECT_EQ(events, (std::vector<json> {{{"kind", "pin"}, {"app", mail.toJson()}}}));
    EXPECT_EQ(fake.workspace->selected, std::vector<std::string> {"/apps/mail"});
    // The flag says whether the entry is pinned already. The temporary menu lives until the end of
    // the statement, and titles returns copied strings.
    EXPECT_EQ(titles(*menus.contextMenu(mail, true))[1], "取消固定");
}

TEST_F(MenusTest, TheAllMenuMarksRunningAppsAndQueuesSettingsAndQuit)
{
    // Each row is an entry, its icon and whether it runs. Only Mail is marked as running, and an
    // empty icon is accepted.
    auto menu = menus.allMenu({{mail, QIcon(), true}, {{"notes", "Notes", "/apps/notes", "auto"}, QIcon(), false}});
    EXPECT_EQ(titles(*menu),
              (std::vector<std::string> {"砚舟 · 所有应用", "Mail  •", "Notes", "---", "设置…", "退出 砚舟"}));
    item(*menu, "Notes")->trigger();
    item(*menu, "设置…")->trigger();
    item(*menu, "退出 砚舟")->trigger();
    EXPECT_EQ(launched, std::vector<std::string> {"notes"});
    EXPECT_EQ(events, (std::vector<json> {{{"kind", "settings"}}, {{"kind", "quit"}}}));
}

TEST_F(MenusTest, ANewMenuReplacesTheOneOnScreenAndReleasesThePointer)
{
    // Counts visible menus only, so one that is hidden but not yet deleted does not disturb the
    // result. Each widget adds 0 or 1.
    const auto shown = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += qobject_cast<QMenu*>(w) && w->isVisible();
        return n;
    };
    menus.popUp(menus.contextMenu(mail, false), QPoint(10, 10));
    EXPECT_EQ(shown(), 1);
    EXPECT_EQ(released, 1);
    // No close in between: popUp itself has to take the first menu down, so one stays visible
    // while the release count goes from 1 to 2.
    menus.popUp(menus.allMenu({}), QPoint(20, 20));
    EXPECT_EQ(shown(), 1);
    EXPECT_EQ(released, 2);
    menus.close();
    EXPECT_EQ(shown(), 0);
    // Handles events left over from showing and closing while the fixture still exists.
    QApplication::processEvents();
}

} // namespace
} // namespace tabulo::testing
