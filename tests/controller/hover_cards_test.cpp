// Hover cards: opening and closing delays, placement, and the commands that act on the card.
#include <filesystem>

#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QHelpEvent>
#include <QLabel>

#include <gtest/gtest.h>

#include "../native/support/fake_screen_capture.h"
#include "native/controller/card_placement.h"
#include "native/controller/native_controller.h"
#include "native/preview/screen_capture_access.h"
#include "native/preview/window_preview.h"
#include "native/strip/strip_action_button.h"
#include "native/strip/strip_view.h"
#include "support/fake_windows.h"
#include "support/fakes.h"

using nlohmann::json;

namespace tabulo::testing {
namespace {

// Drives the strip's icons and the controller's card commands against a fake window server, and
// checks when a card opens, what it shows and where it sits. The server and the worker are shared
// with the controller: a test changes windows on the server, publishes them through the workspace,
// then lets the scheduler and the worker run so that the image reaches the card. Time passes
// through the fake scheduler, which makes limits such as 0.44 against 0.45 seconds exact. The
// placement test at the end calls the geometry functions alone, without a controller.
ControllerPlatform withWindows(ControllerPlatform p, std::shared_ptr<FakeWindowServer> server,
                               std::shared_ptr<ManualWorker> worker)
{
    p.windowServer = std::move(server);
    p.worker = std::move(worker);
    return p;
}

class HoverCardTest : public ::testing::Test {
protected:
    HoverCardTest()
        : controller(withWindows(fakePlatform(fake), server, worker))
    {
        // The fake capture system was built on this log, so the permission is in place before the
        // controller gets the access object and starts.
        log.preflight = true;
        controller.setScreenAccess(access);
        controller.start();
        fake.workspace->setApps({"700|mail|/apps/mail.desktop|Mail"});
        fake.workspace->publish();
        // Mail runs as process 700 and gets a window below; Notes is pinned but not running, which
        // gives tests a card without a window.
        controller.configure(
            {{"pinned",
              {{{"id", "mail"}, {"name", "Mail"}, {"path", "/apps/mail.desktop"}, {"policy", "always"}},
               {{"id", "notes"}, {"name", "Notes"}, {"path", "/apps/notes.desktop"}, {"policy", "always"}}}}});
        server->add(1, 700, 800, 600, "Inbox");
        server->list.frontToBack = {1};
        publishWindows();
    }
    // Stops the controller in the destructor's body, while the fakes and the access object it uses
    // are still alive.
    ~HoverCardTest() override { controller.stop(); }

    // The workspace publishes Mail's windows as the server has them.
    void publishWindows()
    {
        std::vector<DesktopWindow>& mine = fake.workspace->windows[700];
        // Emptied first, so publishing again after a change replaces the windows instead of adding
        // them twice.
        mine.clear();
        const DesktopValue desktop = server->desktop(700);
        for (const DesktopWindow& w : desktop->windows)
            if (w.app == 700)
                mine.push_back(w);
        fake.workspace->publish();
    }

    // Finds the buttons among the strip's children, in child order: 0 is Mail and 1 is Notes. An
    // index past the end throws from at() and fails the test.
    StripActionButton* icon(size_t i)
    {
        std::vector<StripActionButton*> icons;
        for (QObject* child : controller.strip()->children())
            if (auto* b = qobject_cast<StripActionButton*>(child))
                icons.push_back(b);
        return icons.at(i);
    }
    void wait(double seconds)
    {
        // The timers come first because they may queue captures; draining the worker afterwards
        // lets the images land within the same wait.
        fake.scheduler->advance(seconds);
        worker->drain();
    }
    std::string card() { return controller.snapshot()["card"]; }
    void pointerEntersCard()
    {
        QWidget* preview = controller.cardWindow()->findChild<QWidget*>();
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        // The event is sent straight to the preview; the real pointer does not move.
        QApplication::sendEvent(preview, &enter);
    }

    FakePlatform fake {};
    FakeScreenCaptureLog log;
    ScreenCaptureAccess access {std::make_unique<FakeScreenCaptureSystem>(log)};
    std::shared_ptr<FakeWindowServer> server = std::make_shared<FakeWindowServer>();
    std::shared_ptr<ManualWorker> worker = std::make_shared<ManualWorker>();
    // Declared last, since its initialiser uses fake, server and worker, which must exist by then.
    NativeController controller;
};

TEST_F(HoverCardTest, PassingOverAnIconForLessThanTheDelayOpensNothing)
{
    icon(0)->enter();
    // Just short of the 0.45 seconds that open a card below; the second after leaving shows that
    // the timer was cancelled.
    wait(0.44);
    icon(0)->leave();
    wait(1);
    EXPECT_EQ(card(), "");
    EXPECT_EQ(controller.cardWindow(), nullptr);

    // Entering again has to wait the full delay, as the earlier 0.44 seconds do not count.
    icon(0)->enter();
    wait(0.45);
    EXPECT_EQ(card(), "mail");
    const json snapshot = controller.snapshot();
    EXPECT_EQ(snapshot["preview"]["status"], "live") << snapshot["captureError"];
    EXPECT_EQ(snapshot["preview"]["displayedWindowID"], 1);
    EXPECT_EQ(snapshot["cardFrame"]["width"], 336);
}

TEST_F(HoverCardTest, TheCardStaysWhileThePointerMovesBetweenIconAndCard)
{
    icon(0)->enter();
    wait(0.45);
    ASSERT_EQ(card(), "mail");

    icon(0)->leave();
    // Inside the grace period, which the end of this test puts between 0.24 and 0.26 seconds.
    wait(0.2);
    pointerEntersCard();
    wait(1);
    EXPECT_EQ(card(), "mail") << "reaching the card within the grace period keeps it";

    QWidget* before = controller.cardWindow();
    icon(0)->enter(); // back onto the same icon: neither closed nor reopened
    wait(1);
    EXPECT_EQ(controller.cardWindow(), before);

    icon(0)->leave();
    wait(0.24);
    EXPECT_EQ(card(), "mail");
    wait(0.02);
    EXPECT_EQ(card(), "") << "leaving both closes it after the grace period";
    // The pointer left the icon twice, but the windows were released once, when the card really
    // closed.
    EXPECT_EQ(server->releases, 1);
}

TEST_F(HoverCardTest, AnotherIconClosesTheOpenCardAtOnce)
{
    icon(0)->enter();
    wait(0.45);
    icon(0)->leave();
    // Entering another icon skips the grace period for the open card, while the new card still
    // waits its own delay.
    icon(1)->enter();
    EXPECT_EQ(card(), "");
    wait(0.45);
    EXPECT_EQ(card(), "notes");
    EXPECT_EQ(controller.snapshot()["preview"]["status"], "notRunning");
}

TEST_F(HoverCardTest, CommandsOpenStepAndCloseTheCard)
{
    server->add(2, 700, 800, 600, "Drafts");
    server->list.frontToBack = {1, 2};
    publishWindows();
    // There are two icons, so index 5 matches none and opens nothing.
    controller.hover(5);
    EXPECT_EQ(card(), "");
    // Opening by command needs no delay: the worker is drained without advancing the scheduler.
    controller.hover(0);
    worker->drain();
    EXPECT_EQ(card(), "mail");
    // Steps from window 1 to window 2 in the front-to-back order set above.
    controller.previewStep(1);
    worker->drain();
    EXPECT_EQ(controller.snapshot()["preview"]["windowID"], 2);
    EXPECT_EQ(server->captures.back(), 2u);
    // The caption's titles come from the published value: followed while the card is open.
    EXPECT_TRUE(fake.workspace->titlesFollowed);
    // Index 1 is the window added second, with id 2. Changing its title on the server is not
    // enough; publishing carries it to the caption.
    server->list.windows[1].title = "Drafts (2)";
    publishWindows();
    wait(0.75);
    EXPECT_EQ(controller.cardWindow()->findChild<WindowPreview*>()->captionLabel()->text(),
              QStringLiteral("2/2 · Drafts (2)"));
    controller.closeCard();
    EXPECT_FALSE(fake.workspace->titlesFollowed);
    EXPECT_EQ(card(), "");
    EXPECT_EQ(controller.snapshot()["preview"], json::object());
    controller.previewStep(1); // no card: nothing to step
}

TEST_F(HoverCardTest, LaunchingFromTheCardClosesIt)
{
    controller.hover(0);
    worker->drain();
    // The card was opened for this same application, and launching closes it at once, with no
    // grace period.
    controller.launch(AppEntry {"mail", "Mail", "/apps/mail.desktop", "always"});
    EXPECT_EQ(card(), "");
}

TEST_F(HoverCardTest, CaptureWritesTheStripAndTheOpenCard)
{
    // The process id keeps test processes running at the same time out of each other's directory.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tabulo-capture-" + std::to_string(::getpid()));
    // Leftovers would make the checks for existing files pass without a capture.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // With no card open just the strip is written; the second capture adds the card.
    controller.capture(dir.string());
    EXPECT_TRUE(std::filesystem::exists(dir / "strip.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "card.png"));
    controller.hover(0);
    worker->drain();
    controller.capture(dir.string());
    EXPECT_TRUE(std::filesystem::exists(dir / "card.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "capture-error.txt"));
    std::filesystem::remove_all(dir);
}

// A step to a shorter window pulls the card's bottom edge up from under the pointer: X reports a
// leave, yet the card stays while the pointer rests where the card was, with its top edge kept.
TEST_F(HoverCardTest, SteppingToAShorterWindowKeepsTheCardUnderThePointer)
{
    // Much flatter than the first window: 500/1600 is 0.3125 against 600/800, which is 0.75, so at
    // one card width its image is shorter.
    server->add(2, 700, 1600, 500, "Wide");
    server->list.frontToBack = {1, 2};
    publishWindows();
    controller.hover(0);
    worker->drain();
    QWidget* panel = controller.cardWindow();
    ASSERT_NE(panel, nullptr);
    const QRect tall = panel->frameGeometry();
    // Five pixels above the bottom edge, in the part of the card that the step takes away.
    const QPoint nearBottom(tall.center().x(), tall.bottom() - 5);
    QCursor::setPos(nearBottom);
    // Moving the pointer may not work on a given platform, and without it the rest would prove
    // nothing.
    ASSERT_EQ(QCursor::pos(), nearBottom);

    controller.previewStep(1);
    worker->drain();
    const QRect shortFrame = panel->frameGeometry();
    ASSERT_LT(shortFrame.height(), tall.height());
    EXPECT_EQ(shortFrame.top(), tall.top());
    ASSERT_FALSE(shortFrame.contains(nearBottom));
    // Sent by hand to stand for the leave that the shrinking card causes; the two seconds after it
    // are far beyond the grace period.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(panel->findChild<QWidget*>(), &leave);
    wait(2);
    EXPECT_EQ(card(), "mail");

    // No second leave event is sent, so the card closes because the controller looks at the
    // pointer's position itself.
    QCursor::setPos(tall.right() + 50, tall.bottom() + 50); // off the card and where it was
    wait(0.25);
    EXPECT_EQ(card(), "");
}

// The panel is exactly as tall as the preview in it, whatever fraction the layout leaves.
TEST_F(HoverCardTest, TheCardIsAsTallAsItsPreview)
{
    struct Case {
        const char* name;
        double width, height;
    };
    // Incremented before use, giving ids 11, 12 and 13: each round has a new window, clear of
    // window 1 from the fixture.
    uint32_t id = 10;
    for (const Case& c : {Case {"whole points", 800, 600}, Case {"a fraction under a half", 1000, 700},
                          Case {"a fraction over a half", 1000, 730}}) {
        SCOPED_TRACE(c.name);
        server->add(++id, 700, c.width, c.height, "Inbox");
        // Lists the new window alone, so the card shows this size and not that of an earlier
        // round.
        server->list.frontToBack = {id};
        publishWindows();
        controller.hover(0);
        worker->drain();
        ASSERT_EQ(card(), "mail");
        auto* preview = controller.cardWindow()->findChild<WindowPreview*>();
        ASSERT_NE(preview, nullptr);
        ASSERT_EQ(preview->previewState(), "live");
        EXPECT_EQ(controller.snapshot()["cardFrame"]["height"], preview->height());
        controller.closeCard();
    }
    // The card without an image has a different layout and must obey the same rule.
    controller.hover(1); // Notes, not running
    ASSERT_EQ(card(), "notes");
    auto* preview = controller.cardWindow()->findChild<WindowPreview*>();
    EXPECT_EQ(controller.snapshot()["cardFrame"]["height"], preview->height());
}

TEST_F(HoverCardTest, TheIconsToolTipIsMutedWhileItsCardIsOpen)
{
    const auto toolTipShown = [this](size_t i) {
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), icon(i)->mapToGlobal(QPoint(2, 2)));
        // The answer counts as shown when the event was both handled and accepted, so a muted icon
        // is one that fails either.
        return QApplication::sendEvent(icon(i), &help) && help.isAccepted();
    };
    EXPECT_TRUE(toolTipShown(0));
    icon(0)->enter();
    wait(0.45);
    ASSERT_EQ(card(), "mail");
    EXPECT_FALSE(toolTipShown(0));
    EXPECT_TRUE(toolTipShown(1)) << "other icons keep theirs";
    controller.closeCard();
    EXPECT_TRUE(toolTipShown(0));
}

TEST(CardPlacement, StaysInsideTheVisibleFrame)
{
    // Here y grows upwards: the visible frame ends at 958 and the icons at 960 lie above it, so a
    // card hangs at a smaller y.
    const Rect visible {0, 0, 1512, 958};
    struct Case {
        const char* name;
        Rect icon;
        double height;
        Rect frame;
    };
    // In the first row the icon's centre is 600 + 14.5 = 614.5, and half of 336 less gives 446.5.
    // At the right edge x is held to 1512 - 8 - 336 = 1168. In the last row a card of 284 does not
    // fit below an icon at 200, so y stops at the margin of 8.
    const Case cases[] = {
        {"centred under the icon", {600, 960, 29, 22}, 162, {446.5, 792, 336, 162}},
        {"shifted left at the right edge", {1490, 960, 29, 22}, 162, {1168, 792, 336, 162}},
        {"kept 8 points from the left edge", {2, 960, 29, 22}, 162, {8, 792, 336, 162}},
        {"moved up above the bottom margin", {600, 200, 29, 22}, 284, {446.5, 8, 336, 284}},
    };
    for (const Case& c : cases) {
        const CardAnchor anchor = cardAnchor(c.icon, {{{0, 0, 1512, 982}, visible, 0}}, std::nullopt);
        EXPECT_EQ(cardFrame(anchor, 336, c.height), c.frame) << c.name;
    }
    // Without a screen the icon's own rectangle serves as bounds. The right margin would ask for
    // 129 - 8 - 336 = -215 and the left one for 100 + 8 = 108.
    const CardAnchor noScreen = cardAnchor({100, 100, 29, 22}, {}, std::nullopt);
    EXPECT_EQ(noScreen.bounds, (Rect {100, 100, 29, 22}));
    EXPECT_EQ(cardFrame(noScreen, 336, 162).x, 108) << "the left margin wins when both cannot hold";
}

} // namespace
} // namespace tabulo::testing
