// The kept installed list: equal to a fresh walk after every kind of change, and no walk while current.
#include <deque>
#include <filesystem>
#include <sys/stat.h>

#include <stdexcept>

#include <gtest/gtest.h>

#include "native/dock/dock.h"
#include "native/dock/installed_catalog.h"
#include "native/platform/folder_watch.h"
#include "native/platform/scheduler.h"
#include "native/platform/worker.h"
#include "support/dock_fakes.h"

namespace tabulo::dock {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::EnvOverride;
using testing::MapLocator;
using testing::ScratchDir;
using testing::writeText;

// Jobs run when the test says; completions too, as the main loop would run them later.
class HeldWorker final : public Worker {
public:
    void submit(Work work, Failure failed) override { jobs.push_back({std::move(work), std::move(failed)}); }
    // Runs the oldest job on the calling thread and returns its completion without calling it. So
    // walk()() does both halves, while keeping the completion lets a test change files between the
    // walk and the delivery of its result. The queue must not be empty, as front() would then be
    // undefined; the tests assert its size first.
    Completion walk()
    {
        Job next = std::move(jobs.front());
        jobs.pop_front();
        return next.run();
    }
    std::deque<Job> jobs;
};

// Time moves only when the test says so.
class ManualScheduler final : public Scheduler {
public:
    struct Job final : ScheduledJob {
        Job(std::shared_ptr<std::function<void()>> w)
            : work(std::move(w))
        {
        }
        // Destroying the handle cancels the job. The entry in due stays, but the function both
        // share is now empty and advance() passes over it.
        ~Job() override { *work = nullptr; }
        std::shared_ptr<std::function<void()>> work;
    };
    std::unique_ptr<ScheduledJob> repeating(double, std::function<void()>) override { return nullptr; }
    std::unique_ptr<ScheduledJob> after(double seconds, std::function<void()> work) override
    {
        // Shared between the handle and due, since either may go first: the job can be cancelled
        // before it runs, or run while its handle still lives.
        auto shared = std::make_shared<std::function<void()>>(std::move(work));
        due.emplace_back(now + seconds, shared);
        return std::make_unique<Job>(shared);
    }
    // Moves the clock in one jump, then runs what is due in the order it was scheduled, not by due
    // time. The size is read anew on each turn, so a job scheduled by another with no delay runs
    // in the same call.
    void advance(double seconds)
    {
        now += seconds;
        for (size_t i = 0; i < due.size();) {
            if (due[i].first > now) {
                ++i;
                continue;
            }
            auto work = due[i].second;
            // Removed before it runs, because the work may call after() and make the vector
            // reallocate. The index stays put, as the next entry moves into this place.
            due.erase(due.begin() + static_cast<long>(i));
            if (*work) {
                // The work may drop its own handle, which empties the shared function. Running a
                // copy keeps the callable alive until it returns.
                auto copy = *work;
                copy();
            }
        }
    }
    double now = 0;
    std::vector<std::pair<double, std::shared_ptr<std::function<void()>>>> due;
};

// Its count stays at 0, which by itself would look like "nothing changed". The catalog has to go
// by the refusal from watch() instead.
class RefusingWatch final : public FolderWatch {
public:
    bool watch(const std::string&) override { return false; }
    uint64_t changes() override { return 0; }
    void setObserver(std::function<void()>) override { }
};

// The real watch, with its notices delivered when the test says (no main loop runs here).
class DeliveredWatch final : public FolderWatch {
public:
    // Folders and change counts go straight to the real watch; only the observer is held back. A
    // change can thus show in the count before its notice is delivered.
    bool watch(const std::string& path) override { return real->watch(path); }
    uint64_t changes() override { return real->changes(); }
    void setObserver(std::function<void()> changed) override { observer = std::move(changed); }
    void deliver()
    {
        if (observer)
            observer();
    }
    std::unique_ptr<FolderWatch> real = makeFolderWatch();
    std::function<void()> observer;
};

// The extra lines follow the name and so belong to the same group, as the NoDisplay and TryExec
// keys must.
void writeEntry(const std::string& path, const std::string& name, const std::string& extra = {})
{
    writeText(path, "[Desktop Entry]\nType=Application\nExec=true\nName=" + name + "\n" + extra);
}

struct Fixture {
    Fixture()
    {
        fs::create_directories(dir / "user/applications/sub");
        // The folder starts empty, so the program named by tool.desktop's TryExec is not found and
        // the entry is left out until a test puts the program here.
        fs::create_directories(dir / "bin");
        writeEntry(dir / "user/applications/alpha.desktop", "Alpha");
        writeEntry(dir / "user/applications/sub/beta.desktop", "Beta");
        writeEntry(dir / "system/applications/gamma.desktop", "Gamma");
        writeEntry(dir / "user/applications/tool.desktop", "Tool", "TryExec=tabulo-test-tool\n");
    }

    std::vector<std::string> roots() const { return {dir / "user/applications", dir / "system/applications"}; }

    // Calls the scan directly, past the counter in services(). Comparing with a fresh walk
    // therefore never changes the walks a test counts.
    json freshWalk() const
    {
        MapLocator nothing;
        return installedApps(roots(), nothing, "en_US");
    }

    // The functions capture this fixture and the scheduler goes in as a plain pointer, so the
    // fixture must outlive the catalog. The tests declare it first, which destroys it last.
    InstalledCatalog::Services services(std::shared_ptr<FolderWatch> watch = makeFolderWatch())
    {
        InstalledCatalog::Services s;
        s.scan = [this](const std::vector<std::string>& r, const std::function<void(const std::string&)>& dependsOn) {
            // Counted before the possible throw, so a failed walk counts as well.
            ++walks;
            if (throwsLeft > 0) {
                --throwsLeft;
                throw std::runtime_error("walk blew up");
            }
            MapLocator nothing;
            return installedApps(r, nothing, "en_US", dependsOn);
        };
        s.roots = [this] { return roots(); };
        s.watch = std::move(watch);
        s.worker = worker;
        s.scheduler = &scheduler;
        return s;
    }

    ScratchDir dir;
    // Declared after dir because its value is built from dir, and members are initialised in the
    // order of declaration. The scratch bin folder comes first in the search path.
    EnvOverride path {"PATH", dir / "bin" + ":/usr/bin:/bin"};
    std::shared_ptr<HeldWorker> worker = std::make_shared<HeldWorker>();
    ManualScheduler scheduler;
    int walks = 0;
    int throwsLeft = 0;
};

TEST(InstalledCatalog, AnswersWhatAFreshWalkGivesAfterEachKindOfChange)
{
    struct Case {
        const char* name;
        std::function<void(const ScratchDir&)> change;
    };
    const Case cases[] = {
        {"an entry added", [](const ScratchDir& d) { writeEntry(d / "user/applications/delta.desktop", "Delta"); }},
        {"an entry removed", [](const ScratchDir& d) { fs::remove(d / "user/applications/alpha.desktop"); }},
        {"an entry renamed in place",
         [](const ScratchDir& d) { writeEntry(d / "user/applications/sub/beta.desktop", "Bravo"); }},
        {"an entry hidden",
         [](const ScratchDir& d) { writeEntry(d / "system/applications/gamma.desktop", "Gamma", "NoDisplay=true\n"); }},
        {"a folder added below a root",
         [](const ScratchDir& d) { writeEntry(d / "user/applications/new/deep/eps.desktop", "Epsilon"); }},
        {"a missing root created",
         [](const ScratchDir& d) {
             fs::remove_all(d / "system");
             writeEntry(d / "system/applications/zeta.desktop", "Zeta");
         }},
        {"the program an entry tries installed",
         [](const ScratchDir& d) {
             // This change lies outside both roots, yet it must make the kept list out of date.
             // TryExec asks for an executable file, so the mode set on the next line is part of
             // the change.
             writeText(d / "bin/tabulo-test-tool", "#!/bin/sh\n");
             ::chmod((d / "bin/tabulo-test-tool").c_str(), 0755);
         }},
        {"an application bundle's identifier rewritten",
         [](const ScratchDir& d) {
             // The name and path stay the same and only the id changes, from com.example.maps to
             // com.example.maps2. The file lies inside the bundle, so watching the folder that
             // holds Maps.app is not enough to notice it.
             writeText(d / "system/applications/Maps.app/Contents/Info.plist",
                       "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
                       "<string>com.example.maps2</string></dict></plist>");
         }},
    };
    for (const auto& c : cases) {
        // A new fixture for each case, so no change carries over into the next.
        Fixture f;
        writeText(f.dir / "system/applications/Maps.app/Contents/Info.plist",
                  "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
                  "<string>com.example.maps</string></dict></plist>");
        // Only this case starts without its second root: the catalog must notice a folder that was
        // not there when it first walked.
        if (std::string(c.name) == "a missing root created")
            fs::remove_all(f.dir / "system");
        InstalledCatalog catalog(f.services());
        // keepCurrent() is not called in this test, so nothing walks ahead of time and the first
        // answer has to do the walk itself.
        const json before = catalog.answer();
        ASSERT_EQ(before, f.freshWalk()) << c.name;
        ASSERT_TRUE(catalog.current()) << c.name;

        c.change(f.dir);
        const json after = f.freshWalk();
        // Guards the case itself: if the change left the list as it was, an outdated answer would
        // pass the checks below.
        EXPECT_NE(after, before) << c.name << ": the change must show in a walk";
        EXPECT_FALSE(catalog.current()) << c.name;
        EXPECT_EQ(catalog.answer(), after) << c.name;
        EXPECT_TRUE(catalog.current()) << c.name;
    }
}

TEST(InstalledCatalog, WalksOnTheWorkerAfterTheDelayAndAnswersWithoutWalkingWhileCurrent)
{
    Fixture f;
    auto watch = std::make_shared<DeliveredWatch>();
    InstalledCatalog catalog(f.services(watch));
    catalog.keepCurrent(5);
    f.scheduler.advance(4.9);
    EXPECT_TRUE(f.worker->jobs.empty()) << "the first walk waits until start-up is over";
    // 4.9 and 0.1 bring the clock to 5, and a job runs once its time is no longer ahead of the
    // clock.
    f.scheduler.advance(0.1);
    ASSERT_EQ(f.worker->jobs.size(), 1u);
    f.worker->walk()();
    EXPECT_EQ(f.walks, 1);

    EXPECT_EQ(catalog.answer(), f.freshWalk());
    EXPECT_EQ(catalog.answer(), f.freshWalk());
    EXPECT_EQ(f.walks, 1) << "a current list is answered without a walk";

    // A change is walked again on the worker; once that is in, the answer needs no walk.
    writeEntry(f.dir / "user/applications/delta.desktop", "Delta");
    // No notice has been delivered yet, so current() has to find the change by asking the watch.
    EXPECT_FALSE(catalog.current());
    watch->deliver();
    // A second notice before the delay is over must not queue a second walk; one job is expected
    // below.
    watch->deliver();
    f.scheduler.advance(0.5);
    ASSERT_EQ(f.worker->jobs.size(), 1u);
    f.worker->walk()();
    EXPECT_EQ(f.walks, 2);
    EXPECT_EQ(catalog.answer(), f.freshWalk());
    EXPECT_EQ(f.walks, 2);
}

TEST(InstalledCatalog, AWalkThatThrowsIsWalkedAgain)
{
    Fixture f;
    f.throwsLeft = 1;
    InstalledCatalog catalog(f.services());
    catalog.keepCurrent(0);
    // Even with no delay the job waits in the scheduler until advance() runs. It is then due, as 0
    // is not ahead of 0.
    f.scheduler.advance(0);
    ASSERT_EQ(f.worker->jobs.size(), 1u);
    Worker::Completion failed = f.worker->walk();
    ASSERT_TRUE(failed) << "the error did not reach the main thread";
    // Running the completion reports the failure. The catalog must then stop counting itself as
    // walking and schedule another try, which has to come within the second advanced below.
    failed();
    EXPECT_FALSE(catalog.current());
    f.scheduler.advance(1);
    ASSERT_EQ(f.worker->jobs.size(), 1u) << "the catalog stayed marked as walking";
    f.worker->walk()();
    EXPECT_TRUE(catalog.current());
    EXPECT_EQ(catalog.answer(), f.freshWalk());
}

TEST(InstalledCatalog, DistrustsAWalkThatAChangeOverlapped)
{
    Fixture f;
    InstalledCatalog catalog(f.services());
    catalog.keepCurrent(0);
    f.scheduler.advance(0);
    ASSERT_EQ(f.worker->jobs.size(), 1u);
    Worker::Completion done = f.worker->walk();
    // Added after the worker read the folder, before its result reached the main thread.
    writeEntry(f.dir / "user/applications/delta.desktop", "Delta");
    done();
    EXPECT_FALSE(catalog.current());
    // The late result is not used, so the answer walks by itself. That makes two walks: the
    // overlapped one on the worker and this one.
    EXPECT_EQ(catalog.answer(), f.freshWalk());
    EXPECT_EQ(f.walks, 2);
}

TEST(InstalledCatalog, WalksForEveryAnswerWhenTheFoldersCannotBeWatched)
{
    Fixture f;
    InstalledCatalog catalog(f.services(std::make_shared<RefusingWatch>()));
    EXPECT_EQ(catalog.answer(), f.freshWalk());
    writeEntry(f.dir / "user/applications/delta.desktop", "Delta");
    EXPECT_EQ(catalog.answer(), f.freshWalk());
    // One walk for each of the two answers; the fresh walks compared with them are not counted.
    EXPECT_EQ(f.walks, 2);
}

} // namespace
} // namespace tabulo::dock
