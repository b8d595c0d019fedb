// The window preview against a fake window server and worker on a manual clock.
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "../native/support/fake_screen_capture.h"
#include "native/preview/screen_capture_access.h"
#include "native/preview/window_image_cache.h"
#include "native/preview/window_preview.h"
#include "support/fake_windows.h"
#include "support/fakes.h"

namespace tabulo::testing {
namespace {

// Windows of other processes in these tests use appPid + 1 or 999, so their pid cannot be taken
// for this one.
constexpr int32_t appPid = 700;

// Nothing here moves by itself: a preview queues jobs on the worker and waits on the scheduler,
// and both stand still until a test calls run(). State is changed on the fake server between two
// runs, and the next pass picks it up.
class WindowPreviewTest : public ::testing::Test {
protected:
    // Members are built before this body runs, so the access object already exists when the flag
    // is set. It has to read the flag when asked, not when built; the missing-permission test
    // relies on the same thing when it clears the flag.
    WindowPreviewTest() { log.preflight = true; }

    // Pass std::nullopt for an application that is not running. The callbacks capture the fixture,
    // so the preview must not outlive it; the tests hold it in a local variable, which goes first.
    std::unique_ptr<WindowPreview> make(std::optional<int32_t> pid = appPid)
    {
        PreviewCallbacks callbacks;
        callbacks.resizeCard = [this](PointSize size) { resizes.push_back(size); };
        // Every card made here shares the fixture's image cache, which is how a second card can
        // find what an earlier one left.
        PreviewServices services {server, &worker, &scheduler, &access, false, {}, &images};
        // Read at each pass, as the controller's last value is.
        services.desktop = [this] { return server->desktop(appPid); };
        return std::make_unique<WindowPreview>(std::move(services), QStringLiteral("Mail"), QIcon(), pid, true,
                                               std::move(callbacks));
    }
    // Lets the loop run its passes for the given time.
    void run(double seconds = 0)
    {
        // Finishes the jobs already waiting first, since they may be what sets the next timer;
        // without this the advance below could pass over an empty schedule.
        worker.drain();
        if (seconds > 0) {
            scheduler.advance(seconds);
            // Runs the jobs that the timers queued. They wait until the whole advance is over, so
            // tests that want two refreshes call run(0.75) twice instead of passing 1.5.
            worker.drain();
        }
    }

    // Declared before the access object, which is built on it and still sees changes made to it
    // later, such as a cleared preflight or an answer.
    FakeScreenCaptureLog log;
    ScreenCaptureAccess access {std::make_unique<FakeScreenCaptureSystem>(log)};
    // Shared with the preview's services, while the test keeps its own pointer to change windows
    // during a run.
    std::shared_ptr<FakeWindowServer> server = std::make_shared<FakeWindowServer>();
    ManualWorker worker;
    ManualScheduler scheduler;
    WindowImageCache images;
    // Every card size reported to the owner, oldest first; tests look at back() for the latest.
    std::vector<PointSize> resizes;
};

TEST_F(WindowPreviewTest, TheApplicationsWindowsAreThoseTheStripCountsWhateverTheirProcess)
{
    server->add(1, appPid, 800, 600, "first xterm");
    server->add(2, appPid + 1, 800, 600, "second xterm");
    server->add(3, 999, 800, 600, "other app");
    // Written out by hand because add() takes a pid, and this window must have none.
    FakeWindowServer::Window logo;
    logo.id = 4;
    logo.frame = {0, 0, 300, 300};
    logo.title = "xlogo"; // no process: xlogo sets no _NET_WM_PID
    server->list.windows.push_back(logo);
    server->list.frontToBack = {2, 4, 3, 1};
    PreviewServices services {server, &worker, &scheduler, &access, false};
    // The list of ids, not the pid, says which windows belong: 2 runs under another pid and 4 has
    // no process, yet both count, while 3 is left out although it lies in the stack between them.
    services.desktop = [this] { return server->desktop(appPid, {2, 4, 1}); };
    WindowPreview preview(std::move(services), QStringLiteral("XTerm"), QIcon(), appPid, true, {});
    preview.start();
    run();

    std::vector<uint32_t> order;
    for (const auto& w : preview.windows())
        order.push_back(w.id);
    EXPECT_EQ(order, (std::vector<uint32_t> {2, 4, 1}));
    EXPECT_EQ(preview.captionLabel()->text(), QStringLiteral("1/3 · second xterm"));
}

TEST_F(WindowPreviewTest, ScreenReadersHearTheWholeTitleThatTheCaptionElides)
{
    const std::string title = "a report with a title far too long for the card's caption line.txt - Editor";
    server->add(2, appPid, 800, 600, title);
    auto preview = make();
    preview->start();
    run();
    // The visible text must differ from the full caption; otherwise nothing was elided and the
    // next expectation would prove nothing.
    EXPECT_NE(preview->captionLabel()->text().toStdString(), "1/1 · " + title);
    EXPECT_EQ(preview->captionLabel()->accessibleName().toStdString(), "1/1 · " + title);
}

TEST_F(WindowPreviewTest, OrdersOnScreenWindowsFrontToBackThenHiddenOnesByIdAndStepsAtOnce)
{
    server->add(3, appPid, 800, 600, "C");
    server->add(4, appPid, 800, 600, "D", false);
    server->add(1, appPid, 800, 600, "A");
    server->add(2, appPid, 800, 600, "B");
    server->add(9, 999, 800, 600, "other app");
    // Window 9 is in front but belongs to another application. Dropping it leaves 2, 1, 3, and the
    // off-screen window 4, missing from this list, comes last.
    server->list.frontToBack = {9, 2, 1, 3};
    auto preview = make();
    preview->start();
    run();

    std::vector<uint32_t> order;
    for (const auto& w : preview->windows())
        order.push_back(w.id);
    EXPECT_EQ(order, (std::vector<uint32_t> {2, 1, 3, 4}));
    // Only the selected window is captured, not all four.
    EXPECT_EQ(server->captures, (std::vector<uint32_t> {2}));
    EXPECT_EQ(preview->previewState(), "live");
    EXPECT_EQ(preview->captionLabel()->text(), QStringLiteral("1/4 · B"));
    EXPECT_EQ(preview->captionLabel()->accessibleName(), QStringLiteral("1/4 · B"));

    preview->select(1); // A, captured without waiting for the next pass
    run();
    EXPECT_EQ(server->captures.back(), 1u);
    EXPECT_EQ(preview->index(), 1);
    EXPECT_TRUE(preview->isSwitching());

    const size_t before = server->captures.size();
    // The argument is a step, not an index. From index 1 of four windows, 5 leads to 6 and -2 to
    // -1; both lie outside the list and are ignored, neither clamped to an end nor wrapped around.
    preview->select(5);
    preview->select(-2);
    run();
    EXPECT_EQ(server->captures.size(), before);
    EXPECT_EQ(preview->index(), 1);

    const nlohmann::json report = preview->report();
    EXPECT_EQ(report["status"], "live");
    EXPECT_EQ(report["windows"], 4);
    EXPECT_EQ(report["windowID"], 1);
    EXPECT_EQ(report["displayedWindowID"], 1);
    EXPECT_EQ(report["pixelWidth"], 1440);
    EXPECT_EQ(report["pixelHeight"], 1080);
    // One frame for B and one for A; the two refused steps added none.
    EXPECT_EQ(report["frames"], 2);
}

TEST_F(WindowPreviewTest, RefreshesEveryThreeQuartersOfASecondAndFallsBackWhenTheSelectionCloses)
{
    server->add(1, appPid, 800, 600, "A");
    server->add(2, appPid, 800, 600, "B");
    server->list.frontToBack = {1, 2};
    auto preview = make();
    preview->start();
    run();
    preview->select(1);
    run();
    ASSERT_EQ(server->captures, (std::vector<uint32_t> {1, 2}));

    run(0.7);
    EXPECT_EQ(server->captures.size(), 2u);
    // Brings the wait to 0.7 + 0.05 = 0.75 seconds, when the selected window 2 is captured again.
    run(0.05);
    EXPECT_EQ(server->captures, (std::vector<uint32_t> {1, 2, 2}));

    // The selected window goes while the loop is waiting. The next pass must notice that index 1
    // no longer exists and take the window that is left, at index 0.
    server->remove(2);
    run(0.75);
    EXPECT_EQ(server->captures.back(), 1u);
    EXPECT_EQ(preview->index(), 0);
    EXPECT_EQ(preview->report()["windowID"], 1);
}

// A window's size is known from its capture: a palette is looked at once, then left out.
TEST_F(WindowPreviewTest, PalettesOnlyGiveNoWindowRetriedEverySecond)
{
    // Each palette is too small in one direction only, 99 wide or 79 high, so falling short on
    // either side has to be enough to leave a window out.
    server->add(1, appPid, 99, 600, "narrow palette");
    server->add(2, appPid, 300, 79, "low palette");
    // Large enough and on screen; only the last argument sets it apart. It must be ruled out from
    // that alone, before any look at its contents.
    server->add(3, appPid, 800, 600, "menu", true, 101);
    server->list.frontToBack = {1, 2, 3};
    auto preview = make();
    preview->start();
    run();
    EXPECT_EQ(preview->previewState(), "noWindow");
    EXPECT_FALSE(preview->showsImage());
    EXPECT_EQ(server->looks, 2) << "each palette once, the menu never";
    run(0.99);
    // One timer is still waiting just before the full second, so the loop goes on without a usable
    // window; the 0.01 below completes the wait. The count of looks stays at 2 after that pass,
    // since both palettes are remembered as too small.
    EXPECT_EQ(scheduler.pending(), 1u);
    run(0.01);
    EXPECT_EQ(server->looks, 2);
    EXPECT_EQ(preview->previewState(), "noWindow");

    server->add(4, appPid, 800, 600, "Inbox");
    run(1);
    EXPECT_EQ(preview->previewState(), "live");
}

TEST_F(WindowPreviewTest, StopDuringAWaitEndsTheLoopAndLaterNoticesDoNothing)
{
    server->add(1, appPid, 800, 600, "A");
    auto preview = make();
    preview->start();
    run();
    preview->stop();
    run(5);
    // An activation normally concerns a running preview; after stop() it must not start the loop
    // again, which the single capture and the empty schedule below confirm.
    preview->applicationActivated();
    run(5);
    EXPECT_EQ(server->captures.size(), 1u);
    EXPECT_EQ(server->releases, 1);
    EXPECT_EQ(scheduler.pending(), 0u);
}

TEST_F(WindowPreviewTest, ACaptureCompletingAfterStopIsDropped)
{
    server->add(1, appPid, 800, 600, "A");
    auto preview = make();
    preview->start();
    // Takes the job off the queue by hand, because drain() would run it and deliver its completion
    // in one go, with no gap in which to stop the preview.
    Worker::Job capturing = std::move(worker.queue.front());
    worker.queue.pop_front();
    // The capture itself succeeds here; its result is held back in the returned completion and
    // delivered only after stop().
    Worker::Completion done = capturing.run();
    preview->stop();
    done();
    run(1);
    EXPECT_FALSE(preview->showsImage());
    EXPECT_EQ(preview->report()["frames"], 0);
}

TEST_F(WindowPreviewTest, FailuresBecomePlaceholderStates)
{
    server->add(1, appPid, 800, 600, "A");
    access.setConfirmedByCapture(true);

    struct Case {
        const char* name;
        CaptureError error;
        const char* state;
        bool confirmedAfter;
    };
    const Case cases[] = {
        {"a vanished window is unavailable", {"窗口已关闭", false}, "unavailable", true},
        {"a user-declined capture needs permission", {"declined", true}, "permissionRequired", false},
    };
    for (const Case& c : cases) {
        // Set again on each turn: the declined case clears it, and the expected value afterwards
        // only means something when it was true before.
        access.setConfirmedByCapture(true);
        server->failure = c.error;
        auto preview = make();
        preview->start();
        // Three seconds would leave room for a refresh at 0.75 or a retry at 1, so a single
        // capture shows that the loop really ended.
        run(3);
        EXPECT_EQ(preview->previewState(), c.state) << c.name;
        EXPECT_EQ(access.lastError(), c.error.message) << c.name;
        EXPECT_EQ(access.confirmedByCapture(), c.confirmedAfter) << c.name;
        EXPECT_EQ(server->captures.size(), 1u) << c.name << ": the loop ends after a failure";
        EXPECT_FALSE(preview->report().contains("displayedWindowID")) << c.name;
        // The server is shared by all turns, so its record is emptied to let the next one count
        // from zero.
        server->captures.clear();
    }
}

TEST_F(WindowPreviewTest, NotRunningAndMissingPermissionAskNothing)
{
    // Without a pid there is nothing to look for: neither start() nor the activation notice may
    // begin a loop.
    auto notRunning = make(std::nullopt);
    notRunning->start();
    notRunning->applicationActivated();
    run(2);
    EXPECT_EQ(notRunning->previewState(), "notRunning");
    EXPECT_EQ(notRunning->placeholderLabel()->text(), QStringLiteral("应用尚未启动\n打开后可查看完整窗口"));
    EXPECT_EQ(notRunning->openButton()->text(), QStringLiteral("打开"));
    EXPECT_EQ(notRunning->statusLabel()->text(), QStringLiteral("尚未启动"));

    log.preflight = false;
    server->add(1, appPid, 800, 600, "A");
    auto preview = make();
    preview->start();
    run(2);
    EXPECT_EQ(preview->previewState(), "permissionRequired");
    // The permission is checked before the server is asked, so a refused preview does not touch
    // the window at all.
    EXPECT_EQ(server->looks, 0);

    preview->retryAction();
    EXPECT_EQ(preview->placeholderLabel()->text(), QStringLiteral("正在重新检测屏幕权限…"));
    EXPECT_FALSE(preview->retryButton()->isEnabled());
    // An answer without an error counts as permission, although the preflight flag is still false.
    // The preview then starts its loop by itself and the next run shows the window live.
    log.answer(std::nullopt);
    run();
    EXPECT_TRUE(preview->retryButton()->isEnabled());
    EXPECT_EQ(preview->previewState(), "live");
}

// Which subviews show in each state, and the card size reported to the owner.
TEST_F(WindowPreviewTest, SubviewsShowByState)
{
    struct Row {
        const char* state;
        bool placeholder, caption, retry, reopenAndPermission;
        // The 36 points between 162 and 126 are the footer row. The viewport ends at 116 in both:
        // 162 - 46 and 126 - 10.
        int height;
    };
    // Not running, the footer row is empty and the card ends 10 points below its viewport.
    const Row rows[] = {
        {"loading", true, false, true, false, 162},           {"unavailable", true, false, true, false, 162},
        {"noWindow", true, false, true, false, 162},          {"notRunning", true, false, false, false, 126},
        {"permissionRequired", true, false, true, true, 162},
    };
    // Not started, so no pass can overwrite the states set below. One card goes through all rows,
    // so each state must also undo what the one before it showed.
    auto preview = make();
    for (const Row& r : rows) {
        preview->unavailable(r.state, QStringLiteral("text"));
        EXPECT_EQ(!preview->placeholderLabel()->isHidden(), r.placeholder) << r.state;
        EXPECT_EQ(!preview->captionLabel()->isHidden(), r.caption) << r.state;
        EXPECT_EQ(!preview->retryButton()->isHidden(), r.retry) << r.state;
        EXPECT_EQ(!preview->reopenButton()->isHidden(), r.reopenAndPermission) << r.state;
        EXPECT_EQ(!preview->permissionButton()->isHidden(), r.reopenAndPermission) << r.state;
        EXPECT_TRUE(preview->previousButton()->isHidden()) << r.state;
        EXPECT_EQ(preview->height(), r.height) << r.state;
        EXPECT_EQ(resizes.back(), (PointSize {336, double(r.height)})) << r.state;
        // QRect::bottom() is the last row inside the rectangle, one less than its edge, hence the
        // extra 1. For the low card that is 126 - 115 - 1 = 10.
        EXPECT_EQ(preview->height() - preview->viewport()->geometry().bottom() - 1, r.height == 126 ? 10 : 46)
            << r.state;
    }
    // Footer order in the permission state, left to right.
    EXPECT_LT(preview->retryButton()->x(), preview->reopenButton()->x());
    // These positions are those of the last row above, the one state with all three buttons
    // showing, so permissionRequired has to stay last in the table.
    EXPECT_LT(preview->reopenButton()->x(), preview->permissionButton()->x());

    // An empty title makes the caption fall back to the generic text expected below.
    server->add(1, appPid, 1600, 1000, "");
    server->add(2, appPid, 1600, 1000, "Inbox");
    server->list.frontToBack = {1, 2};
    preview->start();
    run();
    EXPECT_EQ(preview->previewState(), "live");
    EXPECT_TRUE(preview->placeholderLabel()->isHidden());
    EXPECT_TRUE(preview->retryButton()->isHidden());
    EXPECT_FALSE(preview->captionLabel()->isHidden());
    EXPECT_FALSE(preview->nextButton()->isHidden());
    EXPECT_EQ(preview->captionLabel()->text(), QStringLiteral("1/2 · 应用窗口"));
    // 279.5 points, rounded up to whole pixels once: the owner is told the size the card shows.
    EXPECT_EQ(preview->height(), 280);
    EXPECT_EQ(resizes.back(), (PointSize {336, 280}));

    // Back to a placeholder: the card shrinks and the owner hears of it.
    server->remove(1);
    server->remove(2);
    run(0.75);
    EXPECT_EQ(preview->previewState(), "noWindow");
    EXPECT_EQ(resizes.back(), (PointSize {336, 162}));
    EXPECT_TRUE(preview->captionLabel()->isHidden());
    EXPECT_FALSE(preview->retryButton()->isHidden());
}

TEST_F(WindowPreviewTest, OnlyAChangeOfWindowAnimatesAndCountsAsATransition)
{
    server->add(1, appPid, 800, 600, "A");
    server->add(2, appPid, 800, 600, "B");
    server->list.frontToBack = {1, 2};
    auto preview = make();
    preview->start();
    run();
    EXPECT_EQ(preview->transitionCount(), 0); // the first image fades in with nothing to replace
    run(0.75);
    EXPECT_EQ(preview->transitionCount(), 0);
    // A new title on the same window updates the caption but is no change of window, so the
    // transition count is still 1 after the step below, not 2.
    server->list.windows[0].title = "A renamed";
    run(0.75);
    EXPECT_EQ(preview->captionLabel()->text(), QStringLiteral("1/2 · A renamed"));
    preview->select(1);
    run();
    EXPECT_EQ(preview->transitionCount(), 1);
    // Both buttons are off while the images change over, whichever way a step would lead;
    // afterwards only the end of the list, index 1 of two, keeps the next button off.
    EXPECT_FALSE(preview->nextButton()->isEnabled());
    EXPECT_FALSE(preview->previousButton()->isEnabled());
    // The animation runs on Qt's own timers, not on the manual clock, so the event loop has to
    // spin in real time here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !preview->isSwitching(); }));
    EXPECT_TRUE(preview->previousButton()->isEnabled());
    EXPECT_FALSE(preview->nextButton()->isEnabled());
}

// A window that is minimised (or on another desktop) is no error: its last image, dimmed and
// marked, or its icon and title; back on screen it is live again within one pass.
TEST_F(WindowPreviewTest, HiddenWindowsShowTheirLastImageOrTheirIconAndComeBackLive)
{
    server->add(1, appPid, 800, 600, "A");
    server->add(2, appPid, 800, 600, "B");
    // B is hidden before the card opens, so it never gets an image; A is seen live first and
    // leaves one behind. The two cover both ways of showing a hidden window.
    server->setOnScreen(2, false);
    server->list.frontToBack = {1};
    auto preview = make();
    preview->start();
    run();
    ASSERT_EQ(preview->previewState(), "live");

    server->setOnScreen(1, false); // minimised
    run(0.75);
    EXPECT_EQ(preview->previewState(), "hidden");
    EXPECT_TRUE(preview->showsImage());
    EXPECT_TRUE(preview->placeholderLabel()->isHidden());
    EXPECT_TRUE(preview->retryButton()->isHidden());
    EXPECT_EQ(preview->captionLabel()->text(), QStringLiteral("1/2 · A · 已最小化"));
    EXPECT_EQ(server->captures, (std::vector<uint32_t> {1}));
    EXPECT_TRUE(server->iconRequests.empty()) << "its last image stands in";
    const QImage kept = images.get(1);
    ASSERT_FALSE(kept.isNull());
    // The card's image area is 316 points wide, so the pixel limit grows with the device pixel
    // ratio.
    EXPECT_LE(kept.width(), 316 * kept.devicePixelRatio()) << "kept at the card's size, not the capture's";

    preview->select(1); // B was never shown: its icon and title
    run();
    EXPECT_EQ(preview->previewState(), "hidden");
    EXPECT_EQ(server->iconRequests, (std::vector<uint32_t> {2}));
    EXPECT_EQ(preview->captionLabel()->text(), QStringLiteral("2/2 · B · 已最小化"));
    run(0.75);
    EXPECT_EQ(server->iconRequests.size(), 1u) << "drawn once, not every pass";

    // The third argument turns the reason from minimised to another desktop, which shows in the
    // caption alone.
    server->setOnScreen(2, false, false); // on another desktop
    server->list.windows[1].title = "B2";
    run(0.75);
    EXPECT_EQ(preview->captionLabel()->text(), QStringLiteral("2/2 · B2 · 在其他桌面"));

    server->setOnScreen(2, true);
    run(0.75);
    EXPECT_EQ(preview->previewState(), "live");
    EXPECT_EQ(server->captures.back(), 2u);
    // On screen, B now sorts before the hidden A, so its place goes from 2/2 to 1/2. The selection
    // follows the window, not the index.
    EXPECT_EQ(preview->captionLabel()->text(), QStringLiteral("1/2 · B2"));
}

// A compositor that gives no window images: each window's icon and title take the image's place,
// with the same caption and stepping, and no error is ever shown.
TEST_F(WindowPreviewTest, WithoutWindowImagesEachWindowShowsItsIconAndTitle)
{
    server->noImages = true;
    server->add(1, appPid, 800, 600, "notes — foot");
    server->add(2, appPid, 800, 600, "build — foot");
    server->list.frontToBack = {1, 2};
    auto preview = make();
    preview->resize(332, 260);
    preview->start();
    run();
    EXPECT_EQ(preview->previewState(), "iconOnly");
    EXPECT_TRUE(preview->showsImage());
    EXPECT_TRUE(preview->placeholderLabel()->isHidden());
    EXPECT_TRUE(preview->retryButton()->isHidden());
    EXPECT_EQ(preview->captionLabel()->text(), QStringLiteral("1/2 · notes — foot"));
    EXPECT_FALSE(preview->nextButton()->isHidden());
    EXPECT_EQ(server->iconRequests, (std::vector<uint32_t> {1}));
    // Having no image is an ordinary state here, so nothing may be left as an error.
    EXPECT_EQ(access.lastError(), "");

    run(0.75);
    EXPECT_EQ(server->iconRequests.size(), 1u) << "drawn once, not every pass";
    preview->select(1);
    run();
    EXPECT_EQ(preview->previewState(), "iconOnly");
    EXPECT_EQ(preview->captionLabel()->text(), QStringLiteral("2/2 · build — foot"));
    EXPECT_EQ(server->iconRequests, (std::vector<uint32_t> {1, 2}));
    EXPECT_EQ(preview->transitionCount(), 1);

    // A renamed window: drawn again with its new title, from the icon it had.
    server->list.windows[1].title = "test — foot";
    run(0.75);
    EXPECT_EQ(preview->captionLabel()->text(), QStringLiteral("2/2 · test — foot"));
    // Still the two requests from the first showing of each window: the new title is drawn with
    // the icon already fetched.
    EXPECT_EQ(server->iconRequests.size(), 2u);
    EXPECT_EQ(preview->transitionCount(), 1);
    EXPECT_TRUE(images.get(2).isNull()) << "a picture of an icon is no window image to keep";
}

TEST_F(WindowPreviewTest, KeptImagesAreFewAndGoWhenTheirWindowCloses)
{
    // Room for two: putting 1, 2 and 3 pushes out 1 and keeps 2 and 3.
    WindowImageCache cache(2);
    for (uint32_t id = 1; id <= 3; ++id) {
        QImage image(4, 4, QImage::Format_RGB32);
        cache.put(id, image);
    }
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_TRUE(cache.get(1).isNull()) << "the oldest went first";

    server->add(1, appPid, 800, 600, "A");
    server->add(2, appPid, 800, 600, "B");
    server->list.frontToBack = {1, 2};
    auto preview = make();
    preview->start();
    run();
    preview->select(1);
    run();
    preview->stop();
    // Stopping a card leaves the cache alone, so the next one can use it.
    EXPECT_EQ(images.size(), 2u);

    // Closed while no card is running. The first pass of the next card must compare the cache with
    // the windows that exist, dropping 1 and keeping 2.
    server->remove(1);
    auto next = make();
    next->start();
    run();
    EXPECT_TRUE(images.get(1).isNull());
    EXPECT_FALSE(images.get(2).isNull());
}

// A window only just redirected off screen has not drawn itself yet: no black image is shown,
// the card keeps what it has and looks again shortly.
TEST_F(WindowPreviewTest, AWindowNotYetDrawnIsLookedAtAgainInsteadOfShownBlack)
{
    server->add(1, appPid, 800, 600, "A");
    server->add(2, appPid, 800, 600, "B");
    server->list.frontToBack = {1, 2};
    // Two looks find the window not drawn and the third succeeds: the first run and the one after
    // 0.05 seconds fail, and the one at 0.1 shows it.
    server->notReady[1] = 2;
    auto preview = make();
    preview->start();
    run();
    EXPECT_EQ(preview->previewState(), "loading");
    EXPECT_FALSE(preview->showsImage());
    run(0.05);
    // A look at an undrawn window does not count as a capture.
    EXPECT_TRUE(server->captures.empty());
    run(0.05);
    EXPECT_EQ(preview->previewState(), "live");
    EXPECT_EQ(server->captures, (std::vector<uint32_t> {1}));

    // Stepping to a window not drawn yet: its last image from an earlier card stands in at once.
    QImage earlier(316, 237, QImage::Format_RGB32);
    // Sized as the card would keep it: 800 by 600 scaled to a width of 316 is 237 high.
    earlier.fill(Qt::blue);
    images.put(2, earlier);
    server->notReady[2] = 1;
    preview->select(1);
    run();
    EXPECT_EQ(preview->report()["displayedWindowID"], 2u);
    EXPECT_EQ(preview->previewState(), "loading");
    // The retry comes after 0.05 seconds, not after the usual 0.75.
    run(0.05);
    EXPECT_EQ(preview->previewState(), "live");
    EXPECT_EQ(server->captures.back(), 2u);
}

// Damage: a still window is not read again, a changing one is read every pass, and the caption
// follows a renamed still window.
TEST_F(WindowPreviewTest, OnlyChangedWindowsAreCapturedAgain)
{
    server->add(1, appPid, 800, 600, "Still");
    server->add(2, appPid, 800, 600, "Clock");
    server->list.frontToBack = {1, 2};
    // Marks window 1 as unchanged since it was last read; window 2 counts as changed at each pass.
    server->still = {1};
    auto preview = make();
    preview->start();
    run();
    run(0.75);
    run(0.75);
    EXPECT_EQ(server->captures, (std::vector<uint32_t> {1}));
    // One look per pass, three in all, but just the first turned into a capture and a frame.
    EXPECT_EQ(server->looks, 3);
    EXPECT_EQ(preview->report()["frames"], 1);
    EXPECT_EQ(preview->previewState(), "live");
    server->list.windows[0].title = "Still renamed";
    run(0.75);
    EXPECT_EQ(preview->captionLabel()->text(), QStringLiteral("1/2 · Still renamed"));

    preview->select(1);
    run();
    run(0.75);
    run(0.75);
    // One capture of the still window, then three of window 2: one for the step and one for each
    // of the two passes.
    EXPECT_EQ(server->captures, (std::vector<uint32_t> {1, 2, 2, 2}));

    preview->select(-1); // back to the still window: its image was replaced, so it is read again
    run();
    EXPECT_EQ(server->captures.back(), 1u);
}

} // namespace
} // namespace tabulo::testing
