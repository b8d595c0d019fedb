// The settings window: its frame, tabs, toolbar, banner and the pinned-applications page.
#include <QCloseEvent>
#include <QComboBox>
#include <QEnterEvent>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QTranslator>

#include "native/settings/settings_window.h"
#include "support/settings_fixture.h"

using nlohmann::json;
using namespace settings_test;

namespace {

// Reduces recorded events to their "kind" values in order, for tests where the other fields don't
// matter. Events must carry "kind", because reading a missing key from a const json is undefined.
json kinds(const std::vector<json>& events)
{
    json out = json::array();
    for (const auto& e : events)
        out.push_back(e["kind"]);
    return out;
}

} // namespace

TEST_F(SettingsWindowTest, NoWindowExistsUntilShownYetUpdatesAreKept)
{
    // The controller takes hide() and update() before any window exists. The payload sent here has
    // to be kept, because the row name checked after open() comes from it.
    EXPECT_FALSE(settings.isVisible());
    settings.hide();
    settings.update(payload(json::array({app("a", "Alpha")})));
    EXPECT_EQ(window(), nullptr);
    open();
    EXPECT_TRUE(settings.isVisible());
    EXPECT_EQ(window()->windowTitle(), QStringLiteral("砚舟"));
    // As large as it likes where the screen has room (the frame's allowance aside), else the screen's size.
    const QSize room = window()->screen()->availableGeometry().size() - QSize(16, 48);
    // boundedTo takes the smaller value for each dimension. With 800 by 800 available, room is 784
    // by 752, so the window opens at 784 by 720 with a minimum of 784 by 620.
    EXPECT_EQ(window()->size(), QSize(980, 720).boundedTo(room));
    EXPECT_EQ(window()->minimumSize(), QSize(860, 620).boundedTo(room));
    EXPECT_EQ(text("rowName"), "Alpha");
    EXPECT_EQ(text("brandVersion"), "Tolvane  0.2.2");
}

TEST_F(SettingsWindowTest, ClosingHidesSilentlyAndShowingAgainKeepsTabAndSearch)
{
    open();
    QWidget* first = window();
    settings.setTab("add");
    settings.model().setQuery("vi");
    // Switching an open window to "add" emits loadInstalled. Dropping it here lets the later
    // emptiness check speak for the close alone.
    take();
    // close() returns false when the close event is ignored. The window is hidden instead of
    // destroyed, which is why the same pointer must come back after the second open().
    EXPECT_FALSE(first->close()) << "the close is refused";
    EXPECT_FALSE(settings.isVisible());
    EXPECT_TRUE(events.empty());
    open();
    EXPECT_EQ(window(), first);
    EXPECT_EQ(text("pageTitle"), "添加应用");
    EXPECT_EQ(find<QLineEdit>("searchField")->text(), "vi");
}

TEST_F(SettingsWindowTest, FrameIsSavedAndRestoredByALaterController)
{
    open();
    const QRect area = window()->screen()->availableGeometry();
    // The minimum size is at least 16 by 48 smaller than the available area. An offset of 4 by 44
    // therefore leaves the whole frame on screen, with 12 and 4 pixels to spare, and restoring it
    // needs no correction.
    window()->setGeometry(QRect(area.topLeft() + QPoint(4, 44), window()->minimumSize()));
    const QRect frame = window()->geometry();
    settings.hide();
    // The first controller is still alive here, so the frame can reach this one only if hide() has
    // already written it out.
    tabulo::SettingsController later;
    later.show();
    EXPECT_EQ(later.window()->geometry(), frame);
    // Where the user's windows sit is nobody else's business.
    const auto permissions = QFile::permissions(tabulo::SettingsWindow::frameFile());
    EXPECT_TRUE(permissions & QFileDevice::WriteOwner);
    EXPECT_FALSE(
        permissions
        & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther));
    later.hide();

    // An acceptance run neither restores nor saves the frame.
    tabulo::SettingsController acceptance;
    // This must come before show(), since that is where a kept frame would be restored.
    acceptance.setFrameKept(false);
    acceptance.show();
    EXPECT_NE(acceptance.window()->geometry(), frame);
    // Moves the window to a clearly different frame before hiding it. If hide() saved in this
    // mode, the controller below would open at 70, 80 instead of the earlier frame.
    acceptance.window()->setGeometry(QRect(QPoint(70, 80), QSize(920, 650)));
    acceptance.hide();
    tabulo::SettingsController after;
    after.show();
    EXPECT_EQ(after.window()->geometry(), frame);
}

TEST_F(SettingsWindowTest, TabSelectionAndTheNonTextFallback)
{
    open();
    struct Case {
        json tab;
        QString title;
        int sidebarRow;
    };
    // A tab that is not text, such as 3 or null, counts as the apps tab and selects row 0. An
    // unknown text also falls back to the apps page, but it matches no sidebar entry, so the row
    // is -1.
    const Case cases[] = {{"settings", "偏好设置", 2},
                          {"add", "添加应用", 1},
                          {3, "应用栏", 0},
                          {"other", "应用栏", -1},
                          {nullptr, "应用栏", 0}};
    for (const auto& c : cases) {
        settings.setTab(c.tab);
        EXPECT_EQ(text("pageTitle"), c.title) << c.tab;
        EXPECT_EQ(find<QListWidget>("sidebar")->currentRow(), c.sidebarRow) << c.tab;
        // Two booleans that must differ: for the title 应用栏 the right side is false, so the page
        // must be found. For other titles the page must be missing or hidden, as find() skips
        // hidden widgets.
        EXPECT_NE(find("pinnedPage") != nullptr, c.title != "应用栏") << c.tab;
    }
}

TEST_F(SettingsWindowTest, LoadInstalledOnlyForLaterChangesToAdd)
{
    settings.setTab("add");
    open();
    EXPECT_TRUE(events.empty()) << "the tab the window opens with starts no scan";
    auto* sidebar = find<QListWidget>("sidebar");
    // Leaves the add row first, because a list widget reports no change when its current row is
    // set again. The step to row 0 must add no event of its own.
    sidebar->setCurrentRow(0);
    sidebar->setCurrentRow(1);
    EXPECT_EQ(kinds(take()), json::array({"loadInstalled"}));
    settings.setTab("settings");
    settings.setTab("add");
    EXPECT_EQ(kinds(take()), json::array({"loadInstalled"})) << "the tab command counts too";
    settings.setTab("add");
    EXPECT_TRUE(take().empty()) << "no change, no scan";
    settings.setTab("apps");
    // The button on the apps page takes the user to the add page and has to ask for the scan just
    // as the sidebar and setTab() do.
    click("addButton");
    EXPECT_EQ(text("pageTitle"), "添加应用");
    EXPECT_EQ(kinds(take()), json::array({"loadInstalled"}));
}

TEST_F(SettingsWindowTest, ToolbarShowsImportAndAddOnlyOnTheAppsTab)
{
    open();
    // "Apps" differs from "apps" by case alone and must be treated as an unknown tab, without the
    // import and add buttons.
    for (const char* tab : {"apps", "add", "settings", "Apps"}) {
        settings.setTab(tab);
        const bool apps = std::string(tab) == "apps";
        EXPECT_EQ(find("importButton") != nullptr, apps) << tab;
        EXPECT_EQ(find("addButton") != nullptr, apps) << tab;
        EXPECT_NE(find("collapseButton"), nullptr) << tab;
    }
    settings.setTab("apps");
    // The loop passed through "add", which leaves a loadInstalled event behind. It has to go
    // before the exact comparison below.
    take();
    click("importButton");
    click("collapseButton");
    // Whole events are compared, so an extra field, an extra event or a different order fails too.
    // Collapsing the window is a request to the host.
    EXPECT_EQ(take(), (std::vector<json> {{{"kind", "import"}}, {{"kind", "hideSettings"}}}));
}

TEST_F(SettingsWindowTest, FailureWinsTheBannerAndClosingOnlyAsks)
{
    open();
    EXPECT_EQ(find("banner"), nullptr);
    // Both texts are sent together to show which one wins. The later payload with the message
    // alone must then replace the text and also clear the error mark on the icon.
    settings.update({{"message", "已导入"}, {"failure", "保存失败：磁盘已满"}});
    EXPECT_EQ(text("bannerText"), "保存失败：磁盘已满");
    EXPECT_TRUE(find("bannerIcon")->property("error").toBool());
    click("bannerClose");
    EXPECT_EQ(take(), (std::vector<json> {{{"kind", "dismissMessage"}}}));
    EXPECT_NE(find("banner"), nullptr) << "the banner waits for the host's next payload";
    settings.update({{"message", "已导入"}});
    EXPECT_EQ(text("bannerText"), "已导入");
    EXPECT_FALSE(find("bannerIcon")->property("error").toBool());
    // A payload with neither text is what removes the banner; the click on its close button did
    // not.
    settings.update(json::object());
    EXPECT_EQ(find("banner"), nullptr);
}

TEST_F(SettingsWindowTest, EmptyPinnedListOffersImport)
{
    open();
    EXPECT_NE(find("pinnedEmpty"), nullptr);
    EXPECT_EQ(text("pinnedCount"), "已固定 0");
    click("emptyImportButton");
    EXPECT_EQ(kinds(take()), json::array({"import"}));
    // One pinned application is enough to replace the empty-list offer.
    settings.update(payload(json::array({app("a")})));
    EXPECT_EQ(find("pinnedEmpty"), nullptr);
}

TEST_F(SettingsWindowTest, WithoutADockTheEmptyListOffersInstalledApplications)
{
    // Changes the environment for this test alone. The destructor puts "plist" back even when an
    // ASSERT returns early, so later tests find a Dock again. The fixture has already constructed
    // the controller by now, so the setting must take effect after construction.
    struct NoDock {
        NoDock() { setenv("TABULO_DOCK", "none", 1); }
        ~NoDock() { setenv("TABULO_DOCK", "plist", 1); }
    } noDock;
    open();
    EXPECT_EQ(find("emptyImportButton"), nullptr);
    click("emptyAddButton");
    EXPECT_EQ(kinds(take()), json::array({"loadInstalled"})) << "the add page opens and lists what is installed";
    EXPECT_EQ(text("pageTitle"), "添加应用");
    settings.setTab("apps");
    QApplication::processEvents();
    // Without a Dock the toolbar button stays visible but disabled, with a tool tip to explain it,
    // whereas the button in the empty list is gone altogether.
    EXPECT_FALSE(find<QAbstractButton>("importButton")->isEnabled());
    EXPECT_FALSE(find<QAbstractButton>("importButton")->toolTip().isEmpty());
    settings.setTab("settings");
    QApplication::processEvents();
    auto* toggle = find<QAbstractButton>("toggleDockButton");
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->isEnabled());
    // The tool tip and the notice on the page must give the same reason, so a change to one
    // wording has to reach the other.
    EXPECT_EQ(toggle->toolTip(), find<QLabel>("noDockNotice")->text());

    // Hiding saved while a Dock ran, or by hand: turning it off stays within reach.
    json withFlag = payload(json::array());
    // A missing Dock blocks turning hiding on, not turning it off. With the saved flag set, the
    // same button becomes enabled and offers to restore the Dock.
    withFlag["preferences"]["dockPersistent"] = true;
    settings.update(withFlag);
    QApplication::processEvents();
    EXPECT_TRUE(toggle->isEnabled());
    EXPECT_EQ(toggle->text(), "恢复原生 Dock");
    click("toggleDockButton");
    EXPECT_EQ(kinds(take()), json::array({"toggleDock"}));
}

TEST_F(SettingsWindowTest, AGoingBannerKeepsItsRoomWhileThePointerIsOverTheWindow)
{
    settings.update(payload(json::array({app("a"), app("b")}), json::object()));
    // Adds the message before the window opens, so that the banner already takes up room when the
    // row's position is measured.
    settings.update(
        {{"preferences", payload(json::array({app("a"), app("b")}))["preferences"]}, {"message", "已导入"}});
    open();
    QWidget* row = all("pinnedRow").at(1);
    const QPoint before = row->mapTo(window(), QPoint());
    QWidget* root = find("settingsRoot");
    // Synthetic enter and leave events stand for the pointer, so the result does not depend on
    // where a real cursor is.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(root, &enter);
    // This payload has no message, so the banner goes. The row pointer stays usable because the
    // list keeps its length and rows are updated in place.
    settings.update(payload(json::array({app("a"), app("b")})));
    QApplication::processEvents();
    EXPECT_EQ(find("banner"), nullptr);
    EXPECT_EQ(row->mapTo(window(), QPoint()), before) << "the row under the pointer stays put";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(root, &leave);
    QApplication::processEvents();
    EXPECT_LT(row->mapTo(window(), QPoint()).y(), before.y()) << "the room goes once the pointer has left";
}

TEST_F(SettingsWindowTest, TenPinnedRowsAreNumberedWithTwoDigits)
{
    json pinned = json::array();
    for (int i = 0; i < 10; ++i)
        pinned.push_back(app("id" + std::to_string(i)));
    // Null in place of the visible and hidden lists must count as zero instead of failing.
    settings.update(payload(pinned, {{"visible", nullptr}, {"hidden", nullptr}}));
    open();
    auto rows = all("pinnedRow");
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(text("rowNumber", rows.front()), "01");
    // Rows 9 and 10 sit on either side of the change in width: index 8 is padded to "09", while
    // the last row needs no padding.
    EXPECT_EQ(text("rowNumber", rows[8]), "09");
    EXPECT_EQ(text("rowNumber", rows.back()), "10");
    EXPECT_EQ(text("pinnedCount"), "已固定 10");
    EXPECT_EQ(text("visibleCount"), "栏内 0");
    EXPECT_EQ(text("hiddenCount"), "已让位 0");
}

TEST_F(SettingsWindowTest, ReorderButtonsFollowPositionAndEmitMoves)
{
    // A single row is both first and last, so neither move button may be enabled, while unpinning
    // stays possible.
    settings.update(payload(json::array({app("solo", "Solo")})));
    open();
    auto* row = all("pinnedRow").at(0);
    EXPECT_FALSE(find<QAbstractButton>("moveUpButton", row)->isEnabled());
    EXPECT_FALSE(find<QAbstractButton>("moveDownButton", row)->isEnabled());
    EXPECT_TRUE(find<QAbstractButton>("unpinButton", row)->isEnabled());
    EXPECT_EQ(find<QAbstractButton>("unpinButton", row)->toolTip(), "取消固定 Solo");

    settings.update(payload(json::array({app("a", "A"), app("b", "B"), app("c", "C")})));
    auto rows = all("pinnedRow");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FALSE(find<QAbstractButton>("moveUpButton", rows[0])->isEnabled());
    EXPECT_TRUE(find<QAbstractButton>("moveDownButton", rows[0])->isEnabled());
    EXPECT_FALSE(find<QAbstractButton>("moveDownButton", rows[2])->isEnabled());
    take();
    // Clicks only send requests; the list keeps its order until the host sends a new payload. That
    // is why both moves come from the same row and still name B, with -1 for up and 1 for down.
    click("moveUpButton", rows[1]);
    click("moveDownButton", rows[1]);
    click("unpinButton", rows[2]);
    click("launchButton", rows[0]);
    const json b = app("b", "B"), c = app("c", "C"), a = app("a", "A");
    // Each event carries the whole application entry, not just its id. Unpinning is sent with the
    // kind "pin".
    EXPECT_EQ(take(),
              (std::vector<json> {{{"kind", "move"}, {"app", b}, {"value", -1}},
                                  {{"kind", "move"}, {"app", b}, {"value", 1}},
                                  {{"kind", "pin"}, {"app", c}},
                                  {{"kind", "launch"}, {"app", a}}}));
}

TEST_F(SettingsWindowTest, PolicyPickerEmitsAndWaitsForTheHost)
{
    settings.update(payload(json::array({app("a", "Alpha", "auto")})));
    open();
    auto* picker = find<QComboBox>("policyPicker");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->toolTip(), "Alpha 的入口策略");
    EXPECT_EQ(picker->currentText(), "自动");
    take();
    // Emitting activated runs the handler as a user's choice would, without changing the picker's
    // current index. Index 2 stands for "running", and the text has to stay 自动 until a payload
    // brings the new policy.
    emit picker->activated(2);
    EXPECT_EQ(take(), (std::vector<json> {{{"kind", "policy"}, {"app", app("a", "Alpha")}, {"value", "running"}}}));
    EXPECT_EQ(picker->currentText(), "自动");
    settings.update(payload(json::array({app("a", "Alpha", "running")})));
    EXPECT_EQ(find<QComboBox>("policyPicker")->currentText(), "运行时让位");
    EXPECT_EQ(text("rowStatus"), "运行时让位给原生入口");
}

TEST_F(SettingsWindowTest, StripShortcutPickerAsksTheHostAndShowsWhatItKept)
{
    settings.update(payload(json::array()));
    open();
    auto* picker = find<QComboBox>("stripShortcutPicker");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->accessibleName(), "用键盘操作应用栏");
    EXPECT_EQ(picker->currentText(), "Ctrl+Alt+,") << "a payload without the key shows the usual one";
    EXPECT_EQ(picker->findText("Ctrl+Alt+Space"), -1) << "the other shortcut is never offered";
    take();

    emit picker->activated(picker->findText("Ctrl+Alt+,"));
    EXPECT_TRUE(take().empty()) << "choosing the current one asks nothing";
    // The label and the stored value differ: the picker shows "Ctrl+Alt+." but sends
    // "CommandOrControl+Alt+.".
    emit picker->activated(picker->findText("Ctrl+Alt+."));
    EXPECT_EQ(
        take(),
        (std::vector<json> {{{"kind", "preference"}, {"key", "stripShortcut"}, {"value", "CommandOrControl+Alt+."}}}));
    // Unlike the policy picker, this one shows the new choice at once. Emitting the signal does
    // not move the index, so the change comes from the code that handles it, and a refusal must be
    // able to undo it.
    EXPECT_EQ(picker->currentText(), "Ctrl+Alt+.");

    // The desktop refused the grab: the host answers with the old value and says why.
    json refused = payload(json::array());
    refused["preferences"]["stripShortcut"] = "CommandOrControl+Alt+,";
    refused["failure"] = "无法注册快捷键 CommandOrControl+Alt+.：它可能已被其他程序占用，请另选一个。";
    settings.update(refused);
    EXPECT_EQ(picker->currentText(), "Ctrl+Alt+,");
    EXPECT_EQ(text("bannerText"), QString::fromStdString(refused["failure"].get<std::string>()));

    json handWritten = payload(json::array());
    // A stored shortcut outside the offered choices must still be shown as it is, not replaced by
    // the default.
    handWritten["preferences"]["stripShortcut"] = "Super+Shift+K";
    settings.update(handWritten);
    EXPECT_EQ(picker->currentText(), "Super+Shift+K");
}

TEST_F(SettingsWindowTest, UndoImportOnlyForABooleanTrue)
{
    open();
    // The text "true" and the number 1 must not count as true. Accepting either would offer an
    // undo on the strength of a malformed preference.
    for (const auto& [value, shown] :
         std::vector<std::pair<json, bool>> {{"true", false}, {1, false}, {true, true}, {false, false}}) {
        settings.update({{"preferences", {{"hasUndo", value}}}});
        EXPECT_EQ(find("undoImportButton") != nullptr, shown) << value;
    }
    settings.update({{"preferences", {{"hasUndo", true}}}});
    take();
    click("undoImportButton");
    EXPECT_EQ(kinds(take()), json::array({"undoImport"}));
}

TEST_F(SettingsWindowTest, ForcedAppearanceRepaintsTheWindow)
{
    open();
    settings.setAppearance(true);
    // Lightness runs from 0 to 255, so 128 splits dark from light without tying the test to exact
    // colours.
    EXPECT_LT(find("settingsRoot")->palette().color(QPalette::Window).lightness(), 128);
    settings.setAppearance(false);
    EXPECT_GT(find("settingsRoot")->palette().color(QPalette::Window).lightness(), 128);
}

TEST_F(SettingsWindowTest, LongOrMarkedUpNamesNeitherWidenTheWindowNorRenderAsMarkup)
{
    const std::string longName(400, 'W');
    settings.update(payload(json::array({app("a", longName), app("b", "<b>Bold</b><img src=\"/etc/x\">")})));
    open();
    // A label normally asks for room for its full text, so 400 wide letters would push the layout
    // far beyond the window. The hints must stay within the default width of 980 and the minimum
    // width of 860.
    EXPECT_LE(window()->minimumSizeHint().width(), 980);
    EXPECT_LE(find("settingsRoot")->minimumSizeHint().width(), 860) << "nor the pages inside it";
    EXPECT_EQ(window()->width(), std::min(980, window()->screen()->availableGeometry().width() - 16));
    auto rows = all("pinnedRow");
    ASSERT_EQ(rows.size(), 2u);
    auto* marked = find<QLabel>("rowName", rows[1]);
    // By default a QLabel guesses whether its text is rich, and this name would then render as
    // bold with an image. Plain text keeps the tags as visible characters.
    EXPECT_EQ(marked->textFormat(), Qt::PlainText);
    EXPECT_EQ(marked->text(), "<b>Bold</b><img src=\"/etc/x\">");
}

// A payload that changes what rows show updates them in place; only a longer or shorter list adds or drops rows.
TEST_F(SettingsWindowTest, PayloadsUpdatePinnedRowsInPlace)
{
    settings.update(payload(json::array({app("a", "A"), app("b", "B"), app("c", "C")})));
    open();
    const auto before = all("pinnedRow");
    ASSERT_EQ(before.size(), 3u);
    auto* picker = find<QComboBox>("policyPicker", before[1]);

    // With the policy "auto", a detection of "present" for id "a" is what turns the first row's
    // status into the given-way text checked below.
    json state = {{"trusted", true}, {"detections", {{"a", "present"}}}};
    settings.update(payload(json::array({app("a", "A"), app("b", "B", "always"), app("c", "Cee")}), state));
    // Compares widget pointers, so rebuilding the rows would fail even if they looked the same.
    // The picker inside the row has to survive as well.
    EXPECT_EQ(all("pinnedRow"), before);
    EXPECT_EQ(find<QComboBox>("policyPicker", before[1]), picker);
    EXPECT_EQ(text("rowStatus", before[0]), "原生入口可见 · 已让位");
    EXPECT_EQ(picker->currentText(), "始终显示");
    EXPECT_EQ(text("rowName", before[2]), "Cee");
    EXPECT_EQ(find<QAbstractButton>("unpinButton", before[2])->toolTip(), "取消固定 Cee");
    EXPECT_EQ(find<QAbstractButton>("launchButton", before[2])->accessibleName(), "打开 Cee");
    take();
    // The event must hold the new name "Cee". A handler that kept the entry from when the row was
    // made would still send "C".
    click("launchButton", before[2]);
    emit picker->activated(0);
    EXPECT_EQ(picker->currentText(), "始终显示") << "the picker shows the stored policy until the host answers";
    EXPECT_EQ(take(),
              (std::vector<json> {{{"kind", "launch"}, {"app", app("c", "Cee")}},
                                  {{"kind", "policy"}, {"app", app("b", "B", "always")}, {"value", "auto"}}}));

    settings.update(payload(json::array({app("a", "A"), app("b", "B"), app("c", "Cee"), app("d", "D")})));
    auto grown = all("pinnedRow");
    ASSERT_EQ(grown.size(), 4u);
    // The three earlier rows keep their widgets and the new one goes at the end. The third row is
    // no longer last, so its down button must become enabled.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), grown.begin()));
    EXPECT_TRUE(find<QAbstractButton>("moveDownButton", grown[2])->isEnabled());
    EXPECT_FALSE(find<QAbstractButton>("moveDownButton", grown[3])->isEnabled());
    EXPECT_EQ(text("rowNumber", grown[3]), "04");

    settings.update(payload(json::array({app("d", "D")})));
    QApplication::processEvents();
    auto shrunk = all("pinnedRow");
    ASSERT_EQ(shrunk.size(), 1u);
    // Rows are reused by position, not by id: the widget that showed A now shows D, and its number
    // and buttons must follow the new place.
    EXPECT_EQ(shrunk[0], before[0]);
    EXPECT_EQ(text("rowName", shrunk[0]), "D");
    EXPECT_FALSE(find<QAbstractButton>("moveDownButton", shrunk[0])->isEnabled());
}

TEST_F(SettingsWindowTest, HugeTextsAreElidedBeforeTheyAreLaidOut)
{
    const std::string huge = std::string(1'000'000, 'x');
    json p = payload(json::array({app("a", huge)}));
    p["failure"] = huge;
    settings.update(p);
    open();
    const QString shown = text("bannerText");
    // The limit is 2000 characters of the text plus one for the ellipsis, U+2026. Cutting first
    // spares the layout from measuring a million characters.
    EXPECT_LE(shown.size(), 2001);
    EXPECT_TRUE(shown.startsWith("xxxx"));
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    EXPECT_LE(find<QLabel>("rowName", all("pinnedRow").at(0))->text().size(), 2001);
}

TEST(PolicyPicker, ShowsItsLongestChoiceWholeInAnyFontAndLanguage)
{
    // A picker of fixed width cut "Automatic" to "Automati" under a larger desktop font.
    const QFont before = QApplication::font();
    // Runs four combinations of language and font size. The translator and font are set before
    // each controller is created, so its window is built with both in place.
    for (const bool english : {false, true}) {
        for (const int pixels : {13, 24}) {
            SCOPED_TRACE((english ? "English, " : "Chinese, ") + std::to_string(pixels) + " px");
            QTranslator translation;
            if (english) {
                ASSERT_TRUE(translation.load(QStringLiteral(":/i18n/tolvane_en.qm")));
                QCoreApplication::installTranslator(&translation);
            }
            QFont font = before;
            font.setPixelSize(pixels);
            QApplication::setFont(font);
            {
                // The inner scope destroys the controller and its window before the translator is
                // removed and the next font is set.
                tabulo::SettingsController settings;
                settings.update(payload(json::array({app("a")})));
                settings.show();
                QApplication::processEvents();
                auto* picker = settings.window()->findChild<QComboBox*>("policyPicker");
                ASSERT_NE(picker, nullptr);
                EXPECT_GE(picker->width(), 110);
                for (int i = 0; i < picker->count(); ++i) {
                    QStyleOptionComboBox option;
                    option.initFrom(picker);
                    option.rect = picker->rect();
                    option.frame = true;
                    option.currentText = picker->itemText(i);
                    // Asks the style for the part of the picker left for text, without frame and
                    // arrow. The picker's full width would hide a cut: 110 pixels can be enough
                    // outside and too few inside.
                    const QRect field = picker->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                                        QStyle::SC_ComboBoxEditField, picker);
                    EXPECT_GE(field.width(), picker->fontMetrics().horizontalAdvance(picker->itemText(i)))
                        << picker->itemText(i).toStdString();
                }
                settings.hide();
            }
            // Also runs for Chinese, where nothing was installed; removing an unknown translator
            // just returns false.
            QCoreApplication::removeTranslator(&translation);
        }
    }
    // The font belongs to the whole application, so it is put back for the tests that follow.
    QApplication::setFont(before);
}
