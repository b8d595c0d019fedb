// The controller's menu-bar entry scan: when it runs, what it hands the worker, how its result lands.
#include <gtest/gtest.h>

#include "native/controller/native_controller.h"
#include "support/fakes.h"
#include "support/tray_fakes.h"

using nlohmann::json;

namespace tabulo::testing {
namespace {

// Runs the controller's tray scans over fakes, with a hand-run worker, so that a test decides when
// a scan does its work and when its result lands. A test sets the tray's icons and the trust flag,
// provokes a scan by configuring, by advancing the scheduler or by a workspace event, then runs
// the worker and reads the outcome from the controller's snapshot. The tray and the worker are
// shared with the controller, so what a test changes between two steps is what the next scan
// meets.
class ExtrasScanTest : public ::testing::Test {
protected:
    ExtrasScanTest()
        : controller(platform())
    {
    }

    ControllerPlatform platform()
    {
        // Called while the controller member is being initialised, so it may use just the members
        // declared before it: fake, tray and worker.
        ControllerPlatform p = fakePlatform(fake, "1440x900+0+0");
        auto manual = std::make_unique<ManualWorker>();
        // The raw pointer is taken before the move hands ownership to the platform; tests use it
        // to run the queued scans.
        worker = manual.get();
        p.worker = std::move(manual);
        p.tray = tray;
        return p;
    }

    // The pinned "auto" application "a" runs as process 10.
    void startWithAutoApp(bool autoDedup = true)
    {
        *fake.trusted = true;
        fake.workspace->setApps({"10|a|/apps/a|A"});
        controller.start();
        controller.configure({{"pinned", {{{"id", "a"}, {"name", "A"}, {"path", "/apps/a"}, {"policy", "auto"}}}},
                              {"autoDedup", autoDedup}});
    }
    void iconShows() { tray->icons[10] = {trayIcon(10, 1400, 2)}; }
    // Long enough for the controller's periodic tick, which asks for a scan when trust and
    // autoDedup allow one.
    void fiveSeconds() { fake.scheduler->advance(5); }
    json snapshot() const { return controller.snapshot(); }
    // Counts entries rather than looking for an id, so it fits tests where "a" is the one entry
    // that can show.
    bool aVisible() const { return snapshot()["visible"].size() == 1; }

    FakePlatform fake {};
    std::shared_ptr<FakeTray> tray = std::make_shared<FakeTray>();
    ManualWorker* worker = nullptr;
    // Must stay the last member: its initialiser calls platform(), which sets worker, and a worker
    // declared after it would be reset to nullptr afterwards.
    NativeController controller;
};

TEST_F(ExtrasScanTest, AnAutoEntryYieldsOnlyToAPresentTrayIconWhenTrustedAndDeduplicating)
{
    fake.workspace->setApps({"10|a|/apps/a|A"});
    controller.start();
    // Twelve rows for two flags and three detections; the last one alone hides the icon.
    struct Case {
        bool trusted;
        bool autoDedup;
        const char* detection; // nullptr: the tray cannot be read for the application
        bool shown;
    } cases[] = {
        {false, false, nullptr, true}, {false, false, "absent", true}, {false, false, "present", true},
        {false, true, nullptr, true},  {false, true, "absent", true},  {false, true, "present", true},
        {true, false, nullptr, true},  {true, false, "absent", true},  {true, false, "present", true},
        {true, true, nullptr, true},   {true, true, "absent", true},   {true, true, "present", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("trusted ") + (c.trusted ? "yes" : "no") + ", autoDedup "
                     + (c.autoDedup ? "on" : "off") + ", detection " + (c.detection ? c.detection : "none"));
        *fake.trusted = c.trusted;
        // Both are cleared because rows share one tray: "absent" means a tray that answers with no
        // icon, while silent means no answer.
        tray->icons.clear();
        tray->silent.clear();
        if (!c.detection)
            tray->silent.insert(10);
        else if (std::string(c.detection) == "present")
            iconShows();
        // Rows 11 and 12 pass equal settings and differ just in the tray, so configuring has to
        // scan again even when no setting changed.
        controller.configure({{"pinned", {{{"id", "a"}, {"name", "A"}, {"path", "/apps/a"}, {"policy", "auto"}}}},
                              {"autoDedup", c.autoDedup}});
        worker->runAll();
        EXPECT_EQ(aVisible(), c.shown);
        EXPECT_EQ(snapshot()["hidden"], c.shown ? json::array() : json::array({"a"}));
        EXPECT_EQ(snapshot()["trusted"], c.trusted);
    }
    // An entry that is not running never yields, whatever was detected.
    fake.workspace->setApps({});
    // The last row left "a" hidden; the application ending must bring it back.
    fake.workspace->notify(WorkspaceEvent::Terminate);
    worker->runAll();
    EXPECT_TRUE(aVisible());
}

TEST_F(ExtrasScanTest, AnAutoIconYieldsWhileItsTrayIconShowsAndReturnsWhenItGoes)
{
    iconShows();
    startWithAutoApp();
    // Starting and configuring together leave a single scan queued, not one for each.
    ASSERT_EQ(worker->pending(), 1u);
    EXPECT_EQ(snapshot()["scanning"], true);
    worker->runAll();
    EXPECT_EQ(snapshot()["scanning"], false);
    EXPECT_EQ(snapshot()["detections"], (json {{"a", "present"}}));
    EXPECT_FALSE(aVisible());
    EXPECT_EQ(snapshot()["hidden"], json::array({"a"}));

    tray->icons.clear();
    fiveSeconds();
    worker->runAll();
    EXPECT_EQ(snapshot()["detections"], (json {{"a", "absent"}}));
    EXPECT_TRUE(aVisible());
}

// A scan that finds what was known already makes no refresh: one change, one refresh.
TEST_F(ExtrasScanTest, AScanRefreshesTheStripOnlyWhenItsFindingsChanged)
{
    iconShows();
    startWithAutoApp();
    // Read after configuring and before the worker runs, so the difference counts what the landing
    // result causes.
    uint64_t refreshes = controller.refreshCount();
    worker->runAll();
    EXPECT_EQ(controller.refreshCount(), refreshes + 1) << "found present: the icon yields";
    refreshes = controller.refreshCount();
    fiveSeconds(); // the tick's own refresh, then the same finding
    worker->runAll();
    EXPECT_EQ(controller.refreshCount(), refreshes + 1);
    tray->icons.clear();
    refreshes = controller.refreshCount();
    // Two refreshes this time: one from the tick, one from the changed finding.
    fiveSeconds();
    worker->runAll();
    EXPECT_EQ(controller.refreshCount(), refreshes + 2) << "absent now: the icon comes back";
}

TEST_F(ExtrasScanTest, WithoutTrustNothingIsScannedAndDetectionsEmpty)
{
    iconShows();
    startWithAutoApp();
    worker->runAll();
    ASSERT_FALSE(aVisible());

    *fake.trusted = false;
    // The tick notices the lost trust, queues nothing and drops the earlier "present", so the icon
    // returns without a scan.
    fiveSeconds();
    EXPECT_EQ(worker->pending(), 0u);
    EXPECT_EQ(snapshot()["detections"], json::object());
    EXPECT_TRUE(aVisible());

    // Trust lost while a scan runs: its result is not applied.
    *fake.trusted = true;
    fiveSeconds();
    ASSERT_EQ(worker->pending(), 1u);
    *fake.trusted = false;
    worker->runAll();
    EXPECT_EQ(snapshot()["detections"], json::object());
    EXPECT_TRUE(aVisible());
}

TEST_F(ExtrasScanTest, WithAutoDedupOffNoScanRuns)
{
    iconShows();
    startWithAutoApp(false);
    fiveSeconds();
    // An explicit request is refused as well, not just the periodic one.
    controller.scanExtras();
    EXPECT_EQ(worker->pending(), 0u);
    EXPECT_TRUE(tray->asked.empty());
    EXPECT_TRUE(aVisible());
}

TEST_F(ExtrasScanTest, ARequestMeetingAScanIsDroppedAndALaunchMeanwhileStartsAnother)
{
    iconShows();
    startWithAutoApp();
    controller.scanExtras();
    // Configuring, the explicit request and the tick have asked three times by now, yet one job is
    // pending.
    fiveSeconds();
    ASSERT_EQ(worker->pending(), 1u) << "requests during a scan are not queued";

    // Splits the scan in two: the work is done here and its completion held back, so that the
    // launch falls between them.
    Worker::Completion done = worker->work();
    fake.workspace->notify(WorkspaceEvent::Launch);
    // The launch is remembered rather than queued; the next scan is started when the held
    // completion arrives.
    EXPECT_EQ(worker->pending(), 0u);
    done();
    EXPECT_EQ(snapshot()["detections"], json::object()) << "the stale result is discarded";
    EXPECT_TRUE(aVisible());
    ASSERT_EQ(worker->pending(), 1u) << "and a new scan started";
    worker->runAll();
    EXPECT_EQ(snapshot()["detections"], (json {{"a", "present"}}));
    EXPECT_FALSE(aVisible());
}

TEST_F(ExtrasScanTest, PinnedBackgroundAppsAreScannedUnpinnedOnesAndThisProcessNot)
{
    *fake.trusted = true;
    // Process 10 is a background application but pinned, 11 is one and unpinned, 12 is an ordinary
    // application and unpinned, 4242 is the controller's own process. So 10 and 12 are asked.
    fake.workspace->setApps(
        {"10|a|/apps/a|A|accessory", "11|b|/apps/b|B|accessory", "12|c|/apps/c|C", "4242|own|/apps/own|Own"});
    controller.start();
    // No autoDedup is given here and the scan still runs, so leaving it out means on.
    controller.configure({{"pinned", {{{"id", "a"}, {"name", "A"}, {"path", "/apps/a"}, {"policy", "auto"}}}}});
    worker->runAll();
    EXPECT_EQ(tray->asked, (std::vector<int32_t> {10, 12}));
    // One time limit for each application asked.
    EXPECT_EQ(tray->timeouts, (std::vector<double> {0.12, 0.12}));
    EXPECT_EQ(snapshot()["detections"], (json {{"a", "absent"}, {"c", "absent"}}));
}

TEST_F(ExtrasScanTest, ATrayThatDoesNotAnswerLeavesTheIconShown)
{
    iconShows();
    // The icon is there but the tray does not answer for process 10: the finding is "unknown",
    // which does not hide the entry.
    tray->silent = {10};
    startWithAutoApp();
    worker->runAll();
    EXPECT_EQ(snapshot()["detections"], (json {{"a", "unknown"}}));
    EXPECT_TRUE(aVisible());
}

TEST_F(ExtrasScanTest, AScanThatThrowsEndsTheScanAndTheNextTickScansAgain)
{
    startWithAutoApp();
    // Set after the scan was queued and still found, since the tray is read when the worker runs
    // the job.
    iconShows();
    worker->runAll();
    ASSERT_FALSE(aVisible());
    // Makes one scan throw; the test does not reset it, and the scan after that must succeed.
    tray->throws = 1;
    fake.workspace->setApps({"10|a|/apps/a|A"});
    fiveSeconds();
    worker->runAll();
    EXPECT_FALSE(snapshot()["scanning"].get<bool>()) << "the failed scan left the flag set";
    EXPECT_FALSE(aVisible()) << "what was hidden stays hidden until a scan says otherwise";
    tray->icons.clear();
    fiveSeconds();
    ASSERT_EQ(worker->pending(), 1u) << "the next tick did not scan again";
    worker->runAll();
    EXPECT_TRUE(aVisible());
}

} // namespace
} // namespace tabulo::testing
