// Fake system services for the controller, built from short descriptions.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "native/controller/controller_platform.h"

namespace tabulo::testing {

// "pid|id|path|name" with an optional "|accessory" or "|prohibited"; empty fields stay empty.
RunningApp runningApp(const std::string& description);

class FakeWorkspace final : public Workspace {
public:
    std::vector<RunningApp> apps;
    int32_t active = 0;
    std::set<int32_t> attention; // applications asking for attention
    // Each application's windows, front-most first, when a test gives them.
    std::map<int32_t, std::vector<DesktopWindow>> windows;
    uint64_t catalogGeneration = 0;
    std::map<std::string, std::string> registered; // identifier -> path
    std::string openError; // the next opens fail with this
    std::vector<std::string> opened;
    // "path file..." for each new instance started.
    std::vector<std::string> started;
    std::vector<std::string> selected;
    int reads = 0; // of the published value
    int iconFetches = 0;

    void setApps(const std::vector<std::string>& descriptions);
    // The value the fields above describe.
    DesktopValue value() const;
    // Publishes the fields above as one batch with these notifications.
    void publish(std::vector<WorkspaceEvent> events = {})
    {
        published = value();
        if (observer)
            observer({published, std::move(events)});
    }
    void notify(WorkspaceEvent event) { publish({event}); }

    DesktopValue state() override
    {
        ++reads;
        if (!published)
            published = value();
        return published;
    }
    void setObserver(std::function<void(const DesktopChange&)> o) override { observer = std::move(o); }
    void followTitles(bool on) override { titlesFollowed = on; }
    std::string pathForIdentifier(const std::string& id) override
    {
        auto it = registered.find(id);
        return it == registered.end() ? std::string() : it->second;
    }
    void openApplication(const std::string& path, std::function<void(base::Result<>)> done) override
    {
        opened.push_back(path);
        done(openError.empty() ? base::Result<>() : base::fail(openError));
    }
    void startApplication(const std::string& path, const std::vector<std::string>& files,
                          std::function<void(base::Result<>)> done) override
    {
        std::string line = path;
        for (const std::string& file : files)
            line += " " + file;
        started.push_back(line);
        done(openError.empty() ? base::Result<>() : base::fail(openError));
    }
    QIcon iconForFile(const std::string& path) override;
    void selectFile(const std::string& path) override { selected.push_back(path); }
    void whenApplicationsKnown(std::function<void()> ready) override
    {
        if (known)
            ready();
        else
            waiting.push_back(std::move(ready));
    }
    // The installed applications were read (for the first time, or again after a change).
    void applicationsRead()
    {
        known = true;
        for (auto& ready : std::exchange(waiting, {}))
            ready();
        ++catalogGeneration;
        publish();
    }

    std::function<void(const DesktopChange&)> observer;
    DesktopValue published;
    bool titlesFollowed = false;
    bool known = true;
    std::vector<std::function<void()>> waiting;
};

// Screens from "1512x982+0+0" (top-left placement like X11 geometry; the first is primary) and the
// height of each screen's menu band (the part of the frame above the visible frame).
class FakeScreens final : public Screens {
public:
    explicit FakeScreens(const std::string& description, double menuBand = 24);
    std::vector<ScreenInfo> screens() const override { return list; }
    std::optional<ScreenInfo> mainScreen() const override
    {
        return list.empty() ? std::nullopt : std::optional(list.front());
    }
    double primaryHeight() const override { return list.empty() ? 0 : list.front().frame.height; }
    void setObserver(std::function<void()> o) override { observer = std::move(o); }

    std::vector<ScreenInfo> list;
    std::function<void()> observer;
};

// Time moves only when the test says so.
class ManualScheduler final : public Scheduler {
public:
    std::unique_ptr<ScheduledJob> repeating(double seconds, std::function<void()> work) override;
    std::unique_ptr<ScheduledJob> after(double seconds, std::function<void()> work) override;
    void advance(double seconds);
    size_t pending() const;

    struct Job {
        double due = 0;
        double period = 0; // 0: runs once
        std::function<void()> work;
        bool cancelled = false;
    };
    double now = 0;
    std::vector<std::shared_ptr<Job>> jobs;
};

class FakeMotion final : public MotionSetting {
public:
    bool reduceMotion() const override { return reduced; }
    void setObserver(std::function<void()> o) override { observer = std::move(o); }
    bool reduced = false;
    std::function<void()> observer;
};

class FakeLauncherEntries final : public LauncherEntrySource {
public:
    void setObserver(std::function<void(const std::string&, const LauncherUpdate&)> u,
                     std::function<void(const std::string&)> g) override
    {
        update = std::move(u);
        gone = std::move(g);
    }
    std::function<void(const std::string&, const LauncherUpdate&)> update;
    std::function<void(const std::string&)> gone;
};

struct FakePlatform {
    FakeWorkspace* workspace;
    FakeScreens* screens;
    ManualScheduler* scheduler;
    bool* trusted;
    FakeMotion* motion;
    // Each keeper pass as the dockPersistent it was handed.
    std::vector<bool>* keeperPasses;
    FakeLauncherEntries* launcherEntries;
};

inline constexpr int32_t ownPid = 4242;

// A platform of fakes; the returned pointers stay valid while the controller lives.
ControllerPlatform fakePlatform(FakePlatform& handles, const std::string& screens = "1512x982+0+0");

} // namespace tabulo::testing
