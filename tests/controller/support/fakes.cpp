// Fakes of the workspace, screens and scheduler.
#include "support/fakes.h"

#include <regex>
#include <sstream>

#include <QPixmap>

namespace tabulo::testing {

// Builds applications, screens and a hand-driven clock from short descriptions and bundles them
// into a ControllerPlatform. An application is five fields split at `|`: process, bundle
// identifier, path, name and policy. Scheduled work runs only inside ManualScheduler::advance, in
// order of due time. fakePlatform gives the platform ownership of the fakes and leaves plain
// pointers in `handles`, which are valid only while the platform keeps them alive.
RunningApp runningApp(const std::string& description)
{
    std::vector<std::string> f;
    std::stringstream in(description);
    std::string part;
    while (std::getline(in, part, '|'))
        f.push_back(part);
    f.resize(5);
    RunningApp app;
    app.processIdentifier = std::stoi(f[0]);
    app.bundleIdentifier = f[1];
    app.bundlePath = f[2];
    app.localizedName = f[3];
    app.activationPolicy = f[4] == "accessory" ? ActivationPolicy::Accessory
        : f[4] == "prohibited"                 ? ActivationPolicy::Prohibited
                                               : ActivationPolicy::Regular;
    return app;
}

void FakeWorkspace::setApps(const std::vector<std::string>& descriptions)
{
    apps.clear();
    for (const auto& d : descriptions)
        apps.push_back(runningApp(d));
}

DesktopValue FakeWorkspace::value() const
{
    auto state = std::make_shared<DesktopState>();
    for (const RunningApp& app : apps) {
        DesktopApp a;
        a.app = app;
        a.attention = attention.contains(app.processIdentifier);
        if (auto it = windows.find(app.processIdentifier); it != windows.end())
            for (DesktopWindow w : it->second) {
                a.windows.push_back(w.id);
                // `w` is a copy, so the owner is set on the published window and the one stored in
                // `windows` stays as the test wrote it.
                w.app = app.processIdentifier;
                state->windows.push_back(std::move(w));
            }
        state->apps.push_back(std::move(a));
    }
    state->activeApp = active;
    state->catalogGeneration = catalogGeneration;
    return state;
}

QIcon FakeWorkspace::iconForFile(const std::string&)
{
    ++iconFetches;
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::darkCyan);
    return QIcon(pixmap);
}

FakeScreens::FakeScreens(const std::string& description, double menuBand)
{
    static const std::regex one(R"((\d+)x(\d+)\+(-?\d+)\+(-?\d+))");
    double primaryHeight = 0;
    for (auto it = std::sregex_iterator(description.begin(), description.end(), one); it != std::sregex_iterator();
         ++it) {
        const double w = std::stod((*it)[1]), h = std::stod((*it)[2]), x = std::stod((*it)[3]), y = std::stod((*it)[4]);
        if (list.empty())
            primaryHeight = h;
        ScreenInfo s;
        // Descriptions count y down from the top, frames count it up from the bottom of the first
        // screen listed. After a 1440x900+0+0, a 1280x800+1440+0 gets y = 900 - 0 - 800 = 100.
        s.frame = {x, primaryHeight - y - h, w, h};
        // With y counted upwards, keeping y and shortening the height takes the menu band off the
        // top.
        s.visibleFrame = {x, s.frame.y, w, h - menuBand};
        list.push_back(s);
    }
}

namespace {
struct ManualJob final : ScheduledJob {
    std::shared_ptr<ManualScheduler::Job> job;
    // Only sets a flag; the job stays in the list until advance sweeps it. Work may therefore drop
    // its own handle while it runs.
    ~ManualJob() override { job->cancelled = true; }
};
} // namespace

std::unique_ptr<ScheduledJob> ManualScheduler::repeating(double seconds, std::function<void()> work)
{
    auto job = std::make_shared<Job>(Job {now + seconds, seconds, std::move(work)});
    jobs.push_back(job);
    auto handle = std::make_unique<ManualJob>();
    handle->job = job;
    return handle;
}

std::unique_ptr<ScheduledJob> ManualScheduler::after(double seconds, std::function<void()> work)
{
    // A period of 0 marks work that runs once.
    auto job = std::make_shared<Job>(Job {now + seconds, 0, std::move(work)});
    jobs.push_back(job);
    auto handle = std::make_unique<ManualJob>();
    handle->job = job;
    return handle;
}

void ManualScheduler::advance(double seconds)
{
    const double end = now + seconds;
    for (;;) {
        std::shared_ptr<Job> next;
        // The search starts afresh after every run, so work scheduled by other work still runs in
        // this call if it is due by `end`. On equal times the job added first wins.
        for (const auto& j : jobs)
            if (!j->cancelled && j->due <= end && (!next || j->due < next->due))
                next = j;
        if (!next)
            break;
        now = next->due;
        // The next time is set before the work runs. With a period of 2, advance(5) from 0 runs it
        // at 2 and 4 and leaves it due at 6.
        if (next->period > 0)
            next->due += next->period;
        else
            next->cancelled = true;
        auto work = next->work;
        work();
    }
    now = end;
    std::erase_if(jobs, [](const auto& j) { return j->cancelled; });
}

size_t ManualScheduler::pending() const
{
    return std::count_if(jobs.begin(), jobs.end(), [](const auto& j) { return !j->cancelled; });
}

ControllerPlatform fakePlatform(FakePlatform& handles, const std::string& screens)
{
    auto workspace = std::make_unique<FakeWorkspace>();
    auto fakeScreens = std::make_unique<FakeScreens>(screens);
    auto scheduler = std::make_unique<ManualScheduler>();
    auto trusted = std::make_shared<bool>(false);
    auto motion = std::make_unique<FakeMotion>();
    auto passes = std::make_shared<std::vector<bool>>();
    auto launcherEntries = std::make_unique<FakeLauncherEntries>();
    // The pointers have to be taken before the moves below, which leave the local owners null.
    handles = {workspace.get(), fakeScreens.get(), scheduler.get(),      trusted.get(),
               motion.get(),    passes.get(),      launcherEntries.get()};
    ControllerPlatform p;
    p.workspace = std::move(workspace);
    p.screens = std::move(fakeScreens);
    p.scheduler = std::move(scheduler);
    p.motion = std::move(motion);
    p.launcherEntries = std::move(launcherEntries);
    // Holds a share of `passes`, so the list lives as long as this function does; only the first
    // flag of each call is recorded.
    p.keepDock = [passes](bool persistent, bool, std::string&, const std::function<void(const std::string&)>&) {
        passes->push_back(persistent);
    };
    p.trusted = [trusted] { return *trusted; };
    p.ownProcess = ownPid;
    return p;
}

} // namespace tabulo::testing
