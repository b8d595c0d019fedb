// The add-applications and preferences pages: search, pinning, switches, stepper, permissions, Dock, login.
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "native/settings/add_page.h"
#include "support/settings_fixture.h"

using nlohmann::json;
using namespace settings_test;

namespace {

// Drives the add and preferences pages through real widgets, found by object name, and compares
// what they show and emit. A payload goes in through settings.update(), the model turns it into
// fields, and the pages redraw from those. Clicks and key presses travel the other way and end as
// JSON events, which take() hands over and clears. Tests therefore call take() before an action to
// drop earlier events, and read texts again after each update.
json installedPayload(json pinned, bool loading = false)
{
    json p = payload(std::move(pinned));
    p["installed"] = json::array({
        app("vim", "vim", "auto", "/usr/share/applications/vim.desktop"),
        app("py", "Python (v3.11)", "auto", "/usr/share/applications/python3.11.desktop"),
        app("term", "Terminal", "auto", "/opt/vimtools/term.desktop"),
    });
    p["loading"] = loading;
    return p;
}

} // namespace

TEST(NameSearch, MatchesNamesCaseInsensitivelyAsTyped)
{
    struct Case {
        const char* name;
        const char* query;
        bool matches;
    };
    // The query is matched as plain text: the bracket in "n (v" is no pattern, and two spaces
    // don't match one. Case is folded letter by letter, so "é" finds "É", but "ß" isn't widened to
    // "SS". An empty query matches everything.
    const Case cases[] = {
        {"vim", "VIM", true},
        {"Python (v3.11)", "PYTHON", true},
        {"Python (v3.11)", "n (v", true},
        {"Python (v3.11)", "n  (", false},
        {"Straße", "STRASSE", false},
        {"Éditeur", "édit", true},
        {"备忘录", "忘", true},
        {"anything", "", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tabulo::nameMatches(c.name, c.query), c.matches) << c.name << " / " << c.query;
}

class AddPageTest : public SettingsWindowTest {
protected:
    void SetUp() override
    {
        SettingsWindowTest::SetUp();
        // The data and the tab are set before open(), so the window first appears on the add page
        // with its rows filled. Only "vim" is pinned.
        settings.update(
            installedPayload(json::array({app("vim", "vim", "auto", "/usr/share/applications/vim.desktop")})));
        settings.setTab("add");
        open();
    }
    void type(const char* query)
    {
        auto* field = find<QLineEdit>("searchField");
        // Key clicks add to what is in the field, so a second type() in one test would extend the
        // first query without this.
        field->clear();
        QTest::keyClicks(field, QString::fromUtf8(query));
        QApplication::processEvents();
    }
    std::vector<QString> names()
    {
        std::vector<QString> out;
        // Reads the rows as they are now; call it again after each change of query or payload
        // rather than keeping the result.
        for (auto* row : all("addRow"))
            out.push_back(text("rowName", row));
        return out;
    }
};

TEST_F(AddPageTest, CapitalsFindLowerCaseNamesAndPathsAreNeverSearched)
{
    // The rows keep the payload's order and aren't sorted: "vim" comes before "Python (v3.11)".
    EXPECT_EQ(names(), (std::vector<QString> {"vim", "Python (v3.11)", "Terminal"}));
    type("VIM");
    EXPECT_EQ(names(), (std::vector<QString> {"vim"})) << "Terminal's path holds vim but its name does not";
    EXPECT_EQ(settings.model().query(), "VIM");
    // Two of the paths contain this word but no name does, so the list must turn empty.
    type("applications");
    EXPECT_TRUE(names().empty());
    EXPECT_NE(find("noResults"), nullptr);
    EXPECT_TRUE(text("noResultsTitle").contains("applications"));
}

TEST_F(AddPageTest, ClearButtonAppearsWithTextAndRestoresTheWholeList)
{
    EXPECT_EQ(find("clearSearchButton"), nullptr);
    type("term");
    EXPECT_EQ(names().size(), 1u);
    click("clearSearchButton");
    // The model's query and the field's text are separate copies, and the button has to clear
    // both.
    EXPECT_EQ(settings.model().query(), "");
    EXPECT_EQ(find<QLineEdit>("searchField")->text(), "");
    EXPECT_EQ(names().size(), 3u);
    EXPECT_EQ(find("clearSearchButton"), nullptr);
}

TEST_F(AddPageTest, LoadingShowsProgressEvenOverAnEarlierList)
{
    // The payload still carries three installed applications; the loading flag alone must hide
    // their rows.
    settings.update(installedPayload(json::array(), true));
    EXPECT_NE(find("loadingIndicator"), nullptr);
    EXPECT_TRUE(all("addRow").empty());
    settings.update(installedPayload(json::array()));
    EXPECT_EQ(find("loadingIndicator"), nullptr);
    EXPECT_EQ(all("addRow").size(), 3u);
}

TEST_F(AddPageTest, NoInstalledApplicationsShowsTheEmptyState)
{
    settings.update({{"installed", json::array()}});
    EXPECT_NE(find("noResults"), nullptr);
}

TEST_F(AddPageTest, PinnedApplicationsShowADisabledPinnedButton)
{
    // Rows follow the installed list, so index 0 is the pinned "vim" and index 1 is "py".
    auto rows = all("addRow");
    auto* pinned = find<QPushButton>("pinButton", rows[0]);
    auto* other = find<QPushButton>("pinButton", rows[1]);
    EXPECT_EQ(pinned->text(), "已固定");
    EXPECT_FALSE(pinned->isEnabled());
    EXPECT_EQ(other->text(), "固定");
    take();
    click("pinButton", rows[1]);
    EXPECT_EQ(take(),
              (std::vector<json> {
                  {{"kind", "pin"},
                   {"app", app("py", "Python (v3.11)", "auto", "/usr/share/applications/python3.11.desktop")}}}));
    // These pinned entries are built from the id alone, without the name or path of the installed
    // ones, and still mark the row as pinned.
    settings.update(installedPayload(json::array({app("vim"), app("py")})));
    EXPECT_EQ(find<QPushButton>("pinButton", all("addRow")[1])->text(), "已固定");
}

// A list far taller than the window: scrolling and Tab reach every row, in order.
TEST_F(AddPageTest, LongListScrollsAndTabWalksEnabledRowsInOrder)
{
    json many = json::array();
    json pinned = json::array();
    for (int i = 0; i < 300; ++i) {
        many.push_back(app("a" + std::to_string(i), "App " + std::to_string(i)));
        // Pins 1, 4, 7 and so on up to 298, so a third of the buttons are disabled and can't take
        // the focus. The last row, 299, stays enabled.
        if (i % 3 == 1)
            pinned.push_back(app("a" + std::to_string(i)));
    }
    json p = payload(pinned);
    p["installed"] = many;
    settings.update(p);
    auto* scroll = find<QScrollArea>("addList")->verticalScrollBar();
    // The scroll range follows the list's new height once the layout has run.
    for (int i = 0; i < 10 && scroll->maximum() == 0; ++i)
        QApplication::processEvents();
    EXPECT_EQ(names().front(), "App 0");

    scroll->setValue(scroll->maximum());
    QApplication::processEvents();
    auto rows = all("addRow");
    auto last = std::find_if(rows.begin(), rows.end(), [&](QWidget* r) { return text("rowName", r) == "App 299"; });
    ASSERT_NE(last, rows.end());
    // The visible part is as tall as the row itself, so the row isn't cut off at the bottom of the
    // list.
    EXPECT_EQ((*last)->visibleRegion().boundingRect().height(), (*last)->height());
    EXPECT_EQ(find<QPushButton>("pinButton", *last)->text(), "固定");

    // Focus moves by Tab only in an active window, so the key presses below depend on this wait.
    window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    find<QLineEdit>("searchField")->setFocus();
    QWidget* focus = nullptr;
    // Allows for a few other controls between the search field and the first enabled pin button,
    // but gives up after five presses.
    for (int i = 0; i < 5 && !(focus && focus->objectName() == "pinButton"); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        focus = QApplication::focusWidget();
    }
    ASSERT_EQ(focus->objectName(), "pinButton");
    // Walking on: 0, 2, 3, 5, 6, ... skipping every pinned one, the list following the focus.
    for (int i : {0, 2, 3, 5, 6}) {
        // The focused widget is the button, so its parent is the row that holds the name.
        EXPECT_EQ(text("rowName", QApplication::focusWidget()->parentWidget()), QStringLiteral("App %1").arg(i));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // The loop above leaves the focus on App 8, the sixth enabled row. Forty more steps lead to
    // the 46th; enabled rows come in pairs 3m and 3m + 2, so that one is 3 * 22 + 2 = 68.
    for (int i = 0; i < 40; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* row = QApplication::focusWidget()->parentWidget();
    EXPECT_EQ(text("rowName", row), "App 68");
    EXPECT_EQ(row->visibleRegion().boundingRect().height(), row->height()) << "the focused row is scrolled into view";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    // One step back skips App 67, which is pinned because 67 % 3 is 1.
    EXPECT_EQ(text("rowName", QApplication::focusWidget()->parentWidget()), "App 66");
    take();
    // Space presses the focused button, which shows that the keyboard alone can pin and that the
    // event names the focused row's app.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(take(), (std::vector<json> {{{"kind", "pin"}, {"app", app("a66", "App 66")}}}));
}

class PreferencesPageTest : public SettingsWindowTest {
protected:
    void SetUp() override
    {
        SettingsWindowTest::SetUp();
        settings.setTab("settings");
        open();
    }
    // Replaces the preferences and the state as a whole: whatever a call leaves out is back at its
    // default, login included, so each call starts from a known state.
    void withPreferences(json preferences, json state = json::object(), bool login = false)
    {
        settings.update({{"preferences", std::move(preferences)}, {"state", std::move(state)}, {"login", login}});
    }
};

TEST_F(PreferencesPageTest, StepperShowsItsValueAndStopsAtItsBounds)
{
    // With no stored value the stepper starts from the default of 5.
    withPreferences(json::object());
    EXPECT_EQ(text("maxIconsValue"), "5 个");
    click("maxIconsUp");
    EXPECT_EQ(text("maxIconsValue"), "6 个") << "shown at once, before the host answers";
    EXPECT_EQ(take(), (std::vector<json> {{{"kind", "preference"}, {"key", "maxIcons"}, {"value", 6}}}));

    // 12 is the upper bound and 2 the lower; at each, only the button leading out of the range is
    // disabled.
    withPreferences({{"maxIcons", 12}});
    EXPECT_FALSE(find<QAbstractButton>("maxIconsUp")->isEnabled());
    EXPECT_TRUE(find<QAbstractButton>("maxIconsDown")->isEnabled());
    withPreferences({{"maxIcons", 2}});
    EXPECT_FALSE(find<QAbstractButton>("maxIconsDown")->isEnabled());
    click("maxIconsUp");
    // The first event taken is the click's own, 2 + 1 = 3, so the payloads in between emitted
    // nothing.
    EXPECT_EQ(take().at(0)["value"], 3);
}

TEST_F(PreferencesPageTest, SwitchesEditLocallyThenEmit)
{
    // "yes" isn't a boolean, so that switch shows as off.
    withPreferences({{"centered", false}, {"showRunning", true}, {"autoDedup", "yes"}});
    EXPECT_FALSE(find<QAbstractButton>("centeredSwitch")->isChecked());
    EXPECT_TRUE(find<QAbstractButton>("showRunningSwitch")->isChecked());
    EXPECT_FALSE(find<QAbstractButton>("autoDedupSwitch")->isChecked());
    click("centeredSwitch");
    click("showRunningSwitch");
    EXPECT_TRUE(find<QAbstractButton>("centeredSwitch")->isChecked());
    EXPECT_FALSE(find<QAbstractButton>("showRunningSwitch")->isChecked());
    EXPECT_EQ(take(),
              (std::vector<json> {{{"kind", "preference"}, {"key", "centered"}, {"value", true}},
                                  {{"kind", "preference"}, {"key", "showRunning"}, {"value", false}}}));
    // The click above had set this to true locally; the host's payload overrides the local edit.
    withPreferences({{"centered", false}});
    EXPECT_FALSE(find<QAbstractButton>("centeredSwitch")->isChecked()) << "a rejected change returns with the payload";
}

TEST_F(PreferencesPageTest, LoginSwitchOnlyAsksTheHost)
{
    withPreferences(json::object(), json::object(), false);
    // Fetched once and used across the updates below, so the page must keep this widget and change
    // its state rather than build a new one.
    auto* login = find<QAbstractButton>("loginSwitch");
    EXPECT_EQ(login->accessibleName(), "登录时启动 砚舟");
    click("loginSwitch");
    EXPECT_EQ(take(), (std::vector<json> {{{"kind", "login"}, {"value", true}}}));
    // The click must not leave the switch on: it shows the login state from the payload, and none
    // has confirmed the request yet.
    EXPECT_FALSE(login->isChecked());
    // Carries a failure and no login member, which reads as false.
    settings.update(
        {{"failure", "砚舟正从临时或可移除的位置运行，下次登录时可能已不存在。请先放到固定位置，再启用自启。"}});
    EXPECT_FALSE(login->isChecked());
    withPreferences(json::object(), json::object(), true);
    EXPECT_TRUE(login->isChecked());
}

TEST_F(PreferencesPageTest, PermissionRowsFollowBooleanTrueOnly)
{
    withPreferences(json::object(), {{"trusted", true}, {"screenCapture", false}});
    // Both rows are held through the next payload, so they have to be updated in place.
    auto* accessibility = find("accessibilityRow");
    auto* screen = find("screenCaptureRow");
    // The tray is found, not granted; what is missing is said once, only while it is.
    EXPECT_EQ(text("permissionStatus", accessibility), "已找到");
    EXPECT_EQ(find("trayMissingNotice"), nullptr);
    EXPECT_EQ(find<QPushButton>("permissionButton", accessibility)->text(), "系统设置…");
    EXPECT_EQ(text("permissionStatus", screen), "未生效");
    EXPECT_EQ(find<QPushButton>("permissionButton", screen)->text(), "前往授权…");
    // The text "true" doesn't count as trusted, so the tray row turns to not found and the notice
    // appears.
    withPreferences(json::object(), {{"trusted", "true"}, {"screenCapture", true}});
    EXPECT_EQ(text("permissionStatus", accessibility), "未找到");
    EXPECT_EQ(text("permissionStatus", screen), "已允许");
    EXPECT_EQ(
        text("trayMissingNotice"),
        "未找到系统托盘：此桌面没有 XEmbed 托盘，也没有带面板的 StatusNotifier 宿主，“自动”策略的应用因此不会让位。"
        "请在面板中加入系统托盘（通知区域），或安装并启动带托盘的面板（如 tint2、xfce4-panel 或 trayer）；"
        "GNOME 上请安装并启用 gnome-shell-extension-appindicator。然后重新检测系统托盘。");
    // Looks through the labels of the whole window, hidden ones included, not just this page's.
    for (QLabel* label : window()->findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains("辅助功能")) << label->text().toStdString();
    // The links lead into settings this desktop does not have: shown, disabled, and saying why.
    take();
    for (QWidget* row : {accessibility, screen}) {
        auto* button = find<QPushButton>("permissionButton", row);
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(button->toolTip(), "此桌面没有对应的系统设置页面，无需在此授权");
    }
    // Calls click() on the button itself; on a disabled button this emits no signal, so no event
    // may follow.
    find<QPushButton>("permissionButton", accessibility)->click();
    find<QPushButton>("permissionButton", screen)->click();
    QApplication::processEvents();
    EXPECT_TRUE(take().empty());
}

TEST_F(PreferencesPageTest, DockStatusIsShownAsSentOrFallsBack)
{
    struct Case {
        json state;
        QString shown;
    };
    // An empty text is still a text and is shown as sent. Only a missing member or one of another
    // type, such as 1, falls back.
    const Case cases[] = {{{{"dockStatus", ""}}, ""},
                          {{{"dockStatus", "已开启"}}, "已开启"},
                          {json::object(), "未开启"},
                          {{{"dockStatus", 1}}, "未开启"}};
    for (const auto& c : cases) {
        withPreferences(json::object(), c.state);
        EXPECT_EQ(text("dockStatusValue"), c.shown) << c.state;
    }
    withPreferences({{"dockPersistent", true}});
    EXPECT_EQ(find<QPushButton>("toggleDockButton")->text(), "恢复原生 Dock");
    // The text "true" isn't boolean true, so the button offers to turn hiding on.
    withPreferences({{"dockPersistent", "true"}});
    EXPECT_EQ(find<QPushButton>("toggleDockButton")->text(), "开启持续隐藏");
}

TEST_F(PreferencesPageTest, EveryButtonEmitsItsKind)
{
    take();
    // The order of clicks matters, since the kinds are compared as an ordered list at the end.
    for (const char* name : {"accessibilityRetryButton", "screenRetryButton", "relaunchButton", "toggleDockButton",
                             "recoveryButton", "quitButton"})
        click(name);
    json sent = json::array();
    for (const auto& e : take()) {
        // These events hold "kind" and nothing else, neither an app nor a value.
        EXPECT_EQ(e.size(), 1u) << e;
        sent.push_back(e["kind"]);
    }
    EXPECT_EQ(sent, json::array({"accessibilityRetry", "screenRetry", "relaunch", "toggleDock", "recovery", "quit"}));
}
