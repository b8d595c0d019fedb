// The controller's state: which icons show, holding back, preferences, snapshot, timer and lifecycle.
#include <filesystem>

#include <QAbstractAnimation>
#include <QApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <gtest/gtest.h>

#include "native/controller/native_controller.h"
#include "native/strip/strip_view.h"
#include "support/fakes.h"

using nlohmann::json;

namespace tabulo::testing {
namespace {

// Drives a controller through its public calls while fakes stand in for the workspace, scheduler,
// screens, motion setting and Dock keeper. A test typically configures a JSON preference object,
// changes a fake's values, delivers them by a notification, a publish or a timer step, and then
// reads the snapshot, the strip's widgets or a counter. Time moves only when the fake scheduler is
// advanced, so the five-second timer is exact. The helper here builds one pinned entry, whose name
// falls back to its identifier.
json app(const std::string& id, const std::string& path, const std::string& policy = "always",
         const std::string& name = "")
{
    return {{"id", id}, {"name", name.empty() ? id : name}, {"path", path}, {"policy", policy}};
}

// Keeps the list's order, so comparisons check position as well as membership. An entry without an
// id makes at() throw, which fails the test.
std::vector<std::string> ids(const json& apps)
{
    std::vector<std::string> out;
    for (const auto& a : apps)
        out.push_back(a.at("id"));
    return out;
}

// The fixture builds the controller but does not start it. Tests choose whether to configure
// before or after start, and one reads the snapshot with no strip at all.
class ControllerTest : public ::testing::Test {
protected:
    ControllerTest()
        : controller(fakePlatform(fake))
    {
    }

    // Each call stands for the whole set of preferences: a key left out returns to its default
    // instead of keeping its last value. Leaving out centered, for example, ends centred mode.
    void configure(json preferences) { controller.configure(preferences); }
    json snapshot() const { return controller.snapshot(); }
    std::vector<std::string> visible() const { return ids(snapshot()["visible"]); }

    // sendEvent delivers the event before it returns, so the strip already counts the pointer as
    // inside on the test's next line; no real pointer is involved.
    void pointerEnters()
    {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(controller.strip(), &enter);
    }
    void pointerLeaves()
    {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(controller.strip(), &leave);
    }

    // Must stay above the controller, whose construction uses it and which is destroyed first.
    FakePlatform fake {};
    NativeController controller;
};

TEST_F(ControllerTest, PolicyRunningHidesTheIconWhileTheAppRunsAndBringsItBack)
{
    controller.start();
    configure({{"pinned", {app("a", "/apps/a", "running"), app("b", "/apps/b")}}});
    EXPECT_EQ(visible(), (std::vector<std::string> {"a", "b"}));

    // The running app matches the pinned entry a, whose policy now hides it. It moves to the
    // hidden list and is not added back as a running icon, leaving only b.
    fake.workspace->setApps({"10|a|/apps/a|A"});
    fake.workspace->notify(WorkspaceEvent::Launch);
    EXPECT_EQ(visible(), (std::vector<std::string> {"b"}));
    EXPECT_EQ(snapshot()["hidden"], json::array({"a"}));

    fake.workspace->setApps({});
    fake.workspace->notify(WorkspaceEvent::Terminate);
    EXPECT_EQ(visible(), (std::vector<std::string> {"a", "b"}));
    EXPECT_EQ(snapshot()["hidden"], json::array());
}

TEST_F(ControllerTest, RunningAppsFollowThePinnedOnesOnceEach)
{
    // The fields are process id, identifier, path, name and an optional kind. Of the seven
    // records, only dup.desktop and xterm add icons: the others are pinned, our own, without a
    // path, an accessory, or a repeated identifier.
    fake.workspace->setApps({
        "1|pinned.desktop|/apps/pinned.desktop|Pinned", // already pinned: stays at its place
        "2|own.desktop|/apps/own.desktop|Own", // replaced below by our own pid
        "3|nopath.desktop||No path", // no location: never an icon
        "4|tray.desktop|/apps/tray.desktop|Tray|accessory", "5|dup.desktop|/apps/dup.desktop|Dup",
        "6|dup.desktop|/apps/dup-again.desktop|Dup again",
        "7||/usr/bin/xterm|xterm", // no identifier: the path is the id
    });
    // Index 1 is own.desktop. Its written id 2 is replaced because the real process id is known
    // only at run time.
    fake.workspace->apps[1].processIdentifier = ownPid;
    controller.start();
    configure({{"pinned", {app("first", "/apps/first"), app("pinned.desktop", "/apps/pinned.desktop")}}});
    EXPECT_EQ(visible(), (std::vector<std::string> {"first", "pinned.desktop", "dup.desktop", "/usr/bin/xterm"}));
    // An icon that comes from a running app rather than a pinned entry carries the policy auto.
    EXPECT_EQ(snapshot()["visible"][3], app("/usr/bin/xterm", "/usr/bin/xterm", "auto", "xterm"));
    // The snapshot's running list keeps every regular app but the program's own, path-less ones included.
    EXPECT_EQ(ids(snapshot()["running"]),
              (std::vector<std::string> {"pinned.desktop", "nopath.desktop", "dup.desktop", "dup.desktop",
                                         "/usr/bin/xterm"}));

    // With showRunning off, pinned.desktop disappears too: it is still running but no longer
    // pinned.
    configure({{"pinned", {app("first", "/apps/first")}}, {"showRunning", false}});
    EXPECT_EQ(visible(), (std::vector<std::string> {"first"}));
}

TEST_F(ControllerTest, ChangesWaitWhileThePointerIsInsideTheStrip)
{
    controller.start();
    configure({{"pinned", {app("a", "/apps/a")}}});
    pointerEnters();
    ASSERT_TRUE(controller.strip()->pointerInside());

    fake.workspace->setApps({"10|b|/apps/b|B"});
    fake.workspace->notify(WorkspaceEvent::Launch);
    EXPECT_EQ(visible(), (std::vector<std::string> {"a"}));
    // Only the icons wait. The snapshot's running list already holds b while the visible list
    // still shows a alone.
    EXPECT_EQ(ids(snapshot()["running"]), (std::vector<std::string> {"b"}));

    // Leaving applies the held change by itself; no further notification is sent.
    pointerLeaves();
    EXPECT_EQ(visible(), (std::vector<std::string> {"a", "b"}));

    // A forced refresh does not wait.
    pointerEnters();
    fake.workspace->setApps({});
    // Publishing without events hands over the new value but announces nothing, so the refresh
    // that removes b comes from configure, with the pointer still inside.
    fake.workspace->publish();
    configure({{"pinned", {app("a", "/apps/a")}}});
    EXPECT_EQ(visible(), (std::vector<std::string> {"a"}));
}

// A batch that launches one application and activates it is one change: one refresh, and the
// value it brings is all the strip reads (nothing is asked of the workspace again).
TEST_F(ControllerTest, OneBatchOfChangesMakesExactlyOneRefresh)
{
    configure({{"pinned", {app("a", "/apps/a")}}});
    controller.start();
    // The baseline is taken after start, so only reads caused by the batch would show up in the
    // comparison below.
    const int reads = fake.workspace->reads;
    uint64_t refreshes = controller.refreshCount();
    fake.workspace->setApps({"10|a|/apps/a|A", "11|b|/apps/b|B"});
    fake.workspace->active = 11;
    fake.workspace->attention = {10};
    // Three events arrive in one publish. Handling each one separately would raise the refresh
    // count by more than one.
    fake.workspace->publish({WorkspaceEvent::Attention, WorkspaceEvent::Launch, WorkspaceEvent::Activate});
    EXPECT_EQ(controller.refreshCount(), refreshes + 1);
    EXPECT_EQ(visible(), (std::vector<std::string> {"a", "b"}));
    const StripState& shown = controller.strip()->state();
    ASSERT_EQ(shown.items.size(), 2u);
    // Process 10 is the pinned a, so it carries the running and attention marks; process 11 is b,
    // appended after it and active.
    EXPECT_TRUE(shown.items[0].running);
    EXPECT_TRUE(shown.items[0].windowAttention);
    EXPECT_TRUE(shown.items[1].active);
    EXPECT_EQ(fake.workspace->reads, reads);

    // A title or a window state the strip does not show: no refresh at all.
    refreshes = controller.refreshCount();
    fake.workspace->publish();
    EXPECT_EQ(controller.refreshCount(), refreshes);
    // Attention alone redraws marks without working out the entries again.
    fake.workspace->attention = {};
    fake.workspace->publish({WorkspaceEvent::Attention});
    EXPECT_EQ(controller.refreshCount(), refreshes);
    // The mark is gone although the refresh count stood still, so attention must reach the strip
    // by a path of its own.
    EXPECT_FALSE(controller.strip()->state().items[0].windowAttention);
    // New installed applications (another name, another icon) in the same batch: still one.
    fake.workspace->applicationsRead();
    // The baseline was taken before the two quiet publishes, so this one refresh is the total for
    // all three steps.
    EXPECT_EQ(controller.refreshCount(), refreshes + 1);
}

// The snapshot's long lists are made again only when what they show changed; the host asks for
// the snapshot every 2 s, and at rest nothing has.
TEST_F(ControllerTest, TheSnapshotsListsAreMadeAgainOnlyWhenTheyChange)
{
    configure({{"pinned", {app("a", "/apps/a")}}});
    controller.start();
    fake.workspace->setApps({"10|a|/apps/a|A", "11|b|/apps/b|B"});
    fake.workspace->publish({WorkspaceEvent::Launch});
    // The snapshot comes in two parts: the long lists, and the rest with all other members. This
    // copy is kept for comparison with later ones.
    const NativeController::SnapshotParts first = controller.snapshotParts();
    EXPECT_EQ(controller.snapshotParts(), first);
    fake.workspace->publish({WorkspaceEvent::Launch}); // the same desktop again
    EXPECT_EQ(controller.snapshotParts(), first);
    // Adding the lists to a copy of the rest must give exactly the full snapshot, so no member may
    // be lost between the two parts.
    json whole = first.rest;
    controller.addSnapshotLists(whole);
    EXPECT_EQ(whole, snapshot());
    EXPECT_EQ(ids(whole["running"]), (std::vector<std::string> {"a", "b"}));

    fake.workspace->setApps({"10|a|/apps/a|A", "11|b|/apps/b|B", "12|c|/apps/c|C"});
    fake.workspace->publish({WorkspaceEvent::Launch});
    const NativeController::SnapshotParts second = controller.snapshotParts();
    // A third running application changes what the lists show, so they must differ from the first
    // ones.
    EXPECT_NE(second.lists, first.lists);
    EXPECT_EQ(ids(snapshot()["running"]), (std::vector<std::string> {"a", "b", "c"}));
    // A change among the other members shows in the rest.
    configure({{"pinned", {app("a", "/apps/a")}}, {"centered", true}});
    // Centring leaves the applications as they are, so the change has to be visible in the rest.
    EXPECT_NE(controller.snapshotParts().rest, second.rest);
}

TEST_F(ControllerTest, AScreenChangeForcesWhatTheTimerHoldsBack)
{
    controller.start();
    configure({{"pinned", {app("a", "/apps/a")}}});
    pointerEnters();
    fake.workspace->setApps({"10|b|/apps/b|B"});
    fake.workspace->notify(WorkspaceEvent::Launch);
    // The timer's refresh respects the pointer, so b stays held back even after a full five
    // seconds.
    fake.scheduler->advance(5);
    EXPECT_EQ(visible(), (std::vector<std::string> {"a"}));
    ASSERT_TRUE(fake.screens->observer);
    // The observer is called directly, as a screen change would; the pointer never leaves, so only
    // the forced refresh can bring b in.
    fake.screens->observer();
    EXPECT_EQ(visible(), (std::vector<std::string> {"a", "b"}));
}

TEST_F(ControllerTest, SnapshotWithoutStripHasExactlyItsKeysAndZeroes)
{
    // start() is not called, so there is no strip and the values that describe it must fall back
    // to zero or empty.
    const json s = snapshot();
    std::vector<std::string> keys;
    // nlohmann::json keeps object keys sorted, so the expected list is alphabetical; a new
    // snapshot key has to be added at its sorted place.
    for (const auto& [key, value] : s.items())
        keys.push_back(key);
    EXPECT_EQ(keys,
              (std::vector<std::string> {"brand",
                                         "captureError",
                                         "card",
                                         "cardFrame",
                                         "cardWindowID",
                                         "centered",
                                         "controls",
                                         "detections",
                                         "dockError",
                                         "dockStatus",
                                         "frame",
                                         "hidden",
                                         "lastAction",
                                         "menuBarHeight",
                                         "offset",
                                         "preview",
                                         "running",
                                         "scanning",
                                         "screenCapture",
                                         "screenCaptureStatus",
                                         "scrollAnimations",
                                         "settingsVisible",
                                         "trusted",
                                         "visible",
                                         "width"}));
    const json zero = {{"x", 0.0}, {"y", 0.0}, {"width", 0.0}, {"height", 0.0}};
    EXPECT_EQ(s["width"], 0.0);
    EXPECT_EQ(s["offset"], 0);
    EXPECT_EQ(s["scrollAnimations"], 0);
    EXPECT_EQ(s["frame"], zero);
    EXPECT_EQ(s["cardFrame"], zero);
    EXPECT_EQ(s["controls"], json::array());
    EXPECT_EQ(s["card"], "");
    EXPECT_EQ(s["cardWindowID"], 0);
    EXPECT_EQ(s["preview"], json::object());
    EXPECT_EQ(s["brand"], "砚舟");
    EXPECT_EQ(s["dockStatus"], "未开启");
    // The menu bar height is reported even without a strip.
    EXPECT_EQ(s["menuBarHeight"], 24.0);
}

TEST_F(ControllerTest, SnapshotWithStripReportsItsControlsAndWindow)
{
    controller.start();
    configure({{"pinned", {app("a", "/apps/a", "always", "Alpha")}}});
    const json s = snapshot();
    // The parts add up as 3 + 29 + 3 + 29 = 64: a margin, the icon's slot, a gap and the manager
    // control. That puts the controls at x 3 and 35 and makes the frame 64 wide.
    EXPECT_EQ(s["width"], 6.0 + 29 + 29);
    EXPECT_EQ(s["controls"], json::parse(R"([{"label":"Alpha，打开","x":3.0,"width":29.0},
                                             {"label":"所有应用与设置","x":35.0,"width":29.0}])"));
    EXPECT_EQ(s["frame"]["width"], 64.0);
    EXPECT_EQ(s["frame"]["height"], 24.0);
}

TEST_F(ControllerTest, ConfigureReadsEachPreferenceAndTreatsWrongTypesAsAbsent)
{
    controller.start();
    // The accepted range is 2 to 12 and the default is 5. A number outside the range is clamped,
    // while a value of the wrong type gives the default. The case 1e300 does not fit in any 64-bit
    // integer, so it has to be bounded before it is converted.
    struct Case {
        const char* name;
        json maxIcons;
        int64_t expected;
    } cases[] = {
        {"0 clamps to 2", 0, 2},
        {"100 clamps to 12", 100, 12},
        {"a text counts as absent", "7", 5},
        {"a fraction counts as absent", 7.5, 5},
        {"an integral double is an integer", 7.0, 7},
        {"huge values clamp", 1e300, 12},
        {"null counts as absent", nullptr, 5},
    };
    for (const auto& c : cases) {
        // The controller is shared by all cases, so a value treated as absent must give 5 and not
        // the previous result: the text "7" follows a case that ended at 12.
        configure({{"maxIcons", c.maxIcons}});
        EXPECT_EQ(controller.strip()->layout().maximum(), c.expected) << c.name;
    }

    // Bad entries are dropped one by one: x has no path, y has an empty one and 5 is not an
    // object. The good entry z after them must survive.
    configure({{"pinned", {{{"id", "x"}, {"name", "X"}}, app("y", ""), 5, app("z", "/z")}}});
    EXPECT_EQ(visible(), (std::vector<std::string> {"z"}));
    configure({{"pinned", "not a list"}, {"showRunning", "no"}});
    EXPECT_EQ(visible(), (std::vector<std::string> {}));
    // Preferences that are not an object at all act like an empty set, so the maximum is the
    // default 5.
    configure(json::array({1, 2}));
    EXPECT_EQ(controller.strip()->layout().maximum(), 5);
}

TEST_F(ControllerTest, PersistentDockHidingIsIgnoredInAcceptanceMode)
{
    controller.setQaMode(true);
    configure({{"dockPersistent", true}});
    EXPECT_EQ(snapshot()["dockStatus"], "验收模式 · 禁用系统写入");
    controller.setQaMode(false);
    // The refused preference is not applied afterwards: leaving acceptance mode shows the Dock
    // status as not enabled.
    EXPECT_EQ(snapshot()["dockStatus"], "未开启");
}

TEST_F(ControllerTest, CentringMovesTheStripIntoAPanelAndBack)
{
    controller.start();
    configure({{"pinned", {app("a", "/apps/a")}}, {"centered", true}});
    ASSERT_NE(controller.centerPanelWindow(), nullptr);
    // The same strip widget is given a new parent; the status item stays behind, one 29-wide slot
    // across.
    EXPECT_EQ(controller.strip()->parentWidget(), controller.centerPanelWindow());
    EXPECT_TRUE(controller.centerPanelWindow()->isVisible());
    EXPECT_EQ(controller.statusItemWindow()->width(), 29);
    const json s = snapshot();
    EXPECT_EQ(s["centered"], true);
    // Centred in the top band of a 1512 × 982 screen whose band is 24 high.
    EXPECT_EQ(s["frame"]["x"], 756.0 - 32);
    // y is measured upwards from the bottom of the screen: the band's centre is 982 - 12 = 970,
    // and half the strip's 24 below that gives 958. Likewise x is half of 1512 less half of the
    // strip's 64, or 724.
    EXPECT_EQ(s["frame"]["y"], 982.0 - 12 - 12);

    configure({{"pinned", {app("a", "/apps/a")}}});
    EXPECT_EQ(controller.strip()->parentWidget(), controller.statusItemWindow());
    // The panel is hidden rather than destroyed, so it can still be asked for here; the status
    // item grows back to the strip's 64.
    EXPECT_FALSE(controller.centerPanelWindow()->isVisible());
    EXPECT_EQ(controller.statusItemWindow()->width(), 64);
    EXPECT_EQ(snapshot()["centered"], false);
}

TEST_F(ControllerTest, StartTwiceChangesNothingAndStopEndsTheTimer)
{
    controller.start();
    // Keeping the pointer proves that a second start does not build another strip, and the single
    // pending task proves that it adds no second timer.
    QWidget* strip = controller.strip();
    controller.start();
    EXPECT_EQ(controller.strip(), strip);
    EXPECT_EQ(fake.scheduler->pending(), 1u);

    const uint64_t refreshes = controller.refreshCount();
    fake.scheduler->advance(5);
    EXPECT_EQ(controller.refreshCount(), refreshes + 1);

    controller.stop();
    EXPECT_FALSE(controller.hasStrip());
    EXPECT_EQ(fake.scheduler->pending(), 0u);
    // With the observer cleared, a later workspace notice cannot reach the stopped controller.
    EXPECT_EQ(fake.workspace->observer, nullptr);
    fake.scheduler->advance(10);
    EXPECT_EQ(controller.refreshCount(), refreshes + 1);

    // Preferences given while stopped are kept, and the next start shows them, so start and stop
    // can be repeated.
    configure({{"pinned", {app("a", "/apps/a")}}});
    controller.start();
    EXPECT_TRUE(controller.hasStrip());
    EXPECT_EQ(visible(), (std::vector<std::string> {"a"}));
}

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    int paints = 0;
    // Returning false lets the event go on to the widget; returning true would swallow the paint
    // being counted.
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The comparison adds 1 for a paint event and 0 for any other.
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

TEST_F(ControllerTest, TheTimerRedrawsTheStripOnlyWhenWhatItShowsChanged)
{
    configure({{"pinned", {app("a", "/apps/a"), app("b", "/apps/b")}}});
    controller.start();
    PaintCounter counter;
    controller.strip()->installEventFilter(&counter);
    // Paints still due from earlier steps are processed before the counter is reset. The events
    // are processed again after the tick because Qt queues an update's paint instead of drawing it
    // at once.
    auto paintsAfterTick = [&] {
        QApplication::processEvents();
        counter.paints = 0;
        fake.scheduler->advance(5);
        QApplication::processEvents();
        return counter.paints;
    };
    EXPECT_EQ(paintsAfterTick(), 0) << "nothing changed";
    // Values published without a notification reach the strip with the next tick.
    fake.workspace->setApps({"10|a|/apps/a|A"});
    // No event is passed, so the new value alone must not be relied on to redraw; the tick in the
    // next line picks it up.
    fake.workspace->publish();
    EXPECT_GT(paintsAfterTick(), 0) << "a runs now: its dot appears";
    fake.workspace->active = 10;
    fake.workspace->publish();
    EXPECT_GT(paintsAfterTick(), 0) << "a is active now";
    // Nothing was published since the last tick, so a strip that has caught up must be quiet
    // again.
    EXPECT_EQ(paintsAfterTick(), 0);
}

TEST_F(ControllerTest, PaintingTheStripAsksTheSystemNothing)
{
    fake.workspace->setApps({"10|a|/apps/a|A"});
    fake.workspace->active = 10;
    configure({{"pinned", {app("a", "/apps/a"), app("b", "/apps/b")}}});
    controller.start();
    // Lets the first paints finish, so the two baselines hold whatever starting up needed.
    QApplication::processEvents();
    const int reads = fake.workspace->reads, icons = fake.workspace->iconFetches;
    // grab draws the strip into a picture within the call, so any read or icon fetch made by
    // painting would be counted before the checks below.
    controller.strip()->grab();
    controller.strip()->repaint();
    EXPECT_EQ(fake.workspace->reads, reads);
    EXPECT_EQ(fake.workspace->iconFetches, icons);
}

TEST_F(ControllerTest, LeavingCentredModeLeavesNoBrandMarkUnderTheStrip)
{
    controller.start();
    configure({{"pinned", {app("a", "/apps/a")}}, {"centered", true}});
    auto* item = controller.statusItemWindow();
    // Looked up while the strip sits in its own panel. The same button is checked after the strip
    // has come back.
    auto* brand = item->findChild<QToolButton*>();
    ASSERT_NE(brand, nullptr);
    EXPECT_FALSE(brand->icon().isNull());

    configure({{"pinned", {app("a", "/apps/a")}}});
    EXPECT_TRUE(brand->icon().isNull());
    EXPECT_TRUE(brand->isHidden());
    // Between the icon and the manager control nothing but the strip's own background shows.
    const QImage image = item->grab().toImage();
    const QColor background = controller.strip()->palette().color(QPalette::Window);
    // The icon's slot covers x 3 to 31 and the manager control starts at 35, so columns 33 and 34
    // lie in the gap, where a leftover mark would show through.
    for (int x = 33; x <= 34; ++x) // between the icon's slot and the manager control
        for (int y = 3; y <= 21; ++y)
            ASSERT_EQ(image.pixelColor(x, y).rgb(), background.rgb()) << x << "," << y;
}

TEST_F(ControllerTest, AMenuLeavesNoSlotHighlightedWhenItOpensOrCloses)
{
    controller.start();
    configure({{"pinned", {app("a", "/apps/a"), app("b", "/apps/b")}}});
    StripView* strip = controller.strip();
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    // The event goes straight to the second control, so slot 1 becomes the hovered one without a
    // real pointer.
    QApplication::sendEvent(strip->controls()[1], &enter);
    ASSERT_EQ(strip->hovered(), 1);
    // The click returns while the menu is open, which lets the test go on and hover another slot
    // under it.
    QTest::mouseClick(strip->controls()[1], Qt::RightButton);
    EXPECT_EQ(strip->hovered(), -1);

    QApplication::sendEvent(strip->controls()[0], &enter);
    ASSERT_EQ(strip->hovered(), 0);
    // The child found first is only a starting value; a QMenu that is a visible top-level widget
    // takes its place, since that is the one to close.
    QMenu* menu = controller.strip()->window()->findChild<QMenu*>();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible())
            menu = m;
    ASSERT_NE(menu, nullptr);
    menu->close();
    // Slot 0 was entered while the menu was open, so closing has to clear the highlight a second
    // time.
    EXPECT_EQ(strip->hovered(), -1);
}

TEST_F(ControllerTest, StripToolTipsShowAlthoughItsWindowIsNeverActive)
{
    // Qt shows tool tips only in the active window unless the window asks for them always;
    // the strip's windows never become active on the desktop.
    controller.start();
    configure({{"pinned", {app("a", "/apps/a", "always", "Alpha")}}});
    // The tool tip is the same text that the snapshot reports as the control's label.
    EXPECT_EQ(controller.strip()->controls().front()->toolTip(), QStringLiteral("Alpha，打开"));
    EXPECT_TRUE(controller.statusItemWindow()->testAttribute(Qt::WA_AlwaysShowToolTips));
    configure({{"pinned", {app("a", "/apps/a")}}, {"centered", true}});
    // The panel is a window of its own, so it needs the attribute as well as the status item.
    EXPECT_TRUE(controller.centerPanelWindow()->testAttribute(Qt::WA_AlwaysShowToolTips));
}

TEST_F(ControllerTest, TheStatusItemIsPlacedAgainOnEveryScreenChange)
{
    controller.start();
    configure({{"pinned", {app("a", "/apps/a")}}});
    QWidget* item = controller.statusItemWindow();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Home is the top right corner of the primary screen, with the item's right edge on the
    // screen's right edge.
    const QPoint home(screen.x() + screen.width() - item->width(), screen.y());
    EXPECT_EQ(item->pos(), home);

    // As if the primary screen had been wider: the item's length does not change with it.
    item->move(home.x() + 248, home.y());
    ASSERT_TRUE(fake.screens->observer);
    // Since the item's length is unchanged, a placement made only on resizing would leave it 248
    // pixels off.
    fake.screens->observer();
    EXPECT_EQ(item->pos(), home);
}

TEST_F(ControllerTest, TheDarkAppearanceReachesEverySurface)
{
    const auto dark = [](QWidget* w) { return w->palette().color(QPalette::Window).lightness() < 128; };
    controller.start();
    // Set before centring, so the panel has to take the appearance when it is made, and the other
    // two surfaces must keep it.
    controller.setAppearance(true);
    configure({{"pinned", {app("a", "/apps/a")}}, {"centered", true}});
    EXPECT_TRUE(dark(controller.strip()));
    EXPECT_TRUE(dark(controller.statusItemWindow()));
    EXPECT_TRUE(dark(controller.centerPanelWindow()));

    // The brand mark in the status item is drawn light on the dark bar.
    auto* brand = controller.statusItemWindow()->findChild<QToolButton*>();
    ASSERT_NE(brand, nullptr);
    const QImage mark = brand->icon().pixmap(QSize(18, 18)).toImage();
    // Looks for the lightest nearly opaque pixel and skips the transparent ground and soft edges.
    // Starting from 0 makes an empty mark fail.
    int lightest = 0;
    for (int x = 0; x < mark.width(); ++x)
        for (int y = 0; y < mark.height(); ++y)
            if (mark.pixelColor(x, y).alpha() > 200)
                lightest = std::max(lightest, mark.pixelColor(x, y).lightness());
    EXPECT_GT(lightest, 200);

    controller.setAppearance(false);
    EXPECT_FALSE(dark(controller.strip()));
    EXPECT_FALSE(dark(controller.statusItemWindow()));
    EXPECT_FALSE(dark(controller.centerPanelWindow()));
}

TEST_F(ControllerTest, ReduceMotionFollowsTheDesktopSetting)
{
    std::vector<json> pinned;
    // Eight icons, a to h, exceed the default maximum of five, so the strip has something to
    // scroll.
    for (char c = 'a'; c <= 'h'; ++c)
        pinned.push_back(app(std::string(1, c), std::string("/apps/") + c));
    controller.start();
    configure({{"pinned", pinned}});
    // Set after start and changed again below, so the setting has to be read at each scroll and
    // not remembered from the beginning.
    fake.motion->reduced = true;
    controller.scrollStrip(1);
    ASSERT_NE(controller.strip()->scrollAnimation(), nullptr);
    // Reduced motion shortens the scroll to 80 milliseconds; the ordinary one takes 180.
    EXPECT_EQ(controller.strip()->scrollAnimation()->totalDuration(), 80);

    fake.motion->reduced = false;
    controller.scrollStrip(1);
    ASSERT_NE(controller.strip()->scrollAnimation(), nullptr);
    EXPECT_EQ(controller.strip()->scrollAnimation()->totalDuration(), 180);
}

TEST_F(ControllerTest, TheKeeperRunsEveryFiveSecondsOnWakeAndLaunchUntilSuspended)
{
    controller.start();
    configure({{"dockPersistent", true}});
    // Held by reference, so later passes appear in it. Each pass adds one entry: true until
    // dockSuspend, false after it.
    const std::vector<bool>& passes = *fake.keeperPasses;
    EXPECT_EQ(passes, std::vector<bool> {true}) << "configuring runs one pass";

    // Stopping just short of five seconds and then adding the last tenth shows that the timer
    // fires at five seconds and not earlier.
    fake.scheduler->advance(4.9);
    EXPECT_EQ(passes.size(), 1u);
    fake.scheduler->advance(0.1);
    EXPECT_EQ(passes.size(), 2u) << "the five-second timer";
    fake.workspace->notify(WorkspaceEvent::Wake);
    EXPECT_EQ(passes.size(), 3u) << "waking";
    fake.workspace->notify(WorkspaceEvent::Launch);
    EXPECT_EQ(passes.size(), 4u) << "a launch";
    // These three notices reach the controller too, but none of them may run a pass.
    for (auto quiet : {WorkspaceEvent::Terminate, WorkspaceEvent::Activate, WorkspaceEvent::SpaceChange})
        fake.workspace->notify(quiet);
    EXPECT_EQ(passes.size(), 4u) << "no other notice";

    controller.dockSuspend();
    fake.scheduler->advance(5);
    fake.workspace->notify(WorkspaceEvent::Wake);
    // Suspending adds no pass of its own and does not stop later ones: the timer and the wake each
    // add one more, now false, which makes six.
    EXPECT_EQ(passes, (std::vector<bool> {true, true, true, true, false, false}));
}

} // namespace
} // namespace tabulo::testing
