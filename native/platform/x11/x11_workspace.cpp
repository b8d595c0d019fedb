// X11 realisation of the workspace: client windows to processes to applications, and their notifications.
#include "native/platform/x11/x11_workspace.h"

#include <algorithm>
#include <chrono>

#include <QPointer>
#include <QSocketNotifier>

#include "native/platform/app_icons.h"
#include "native/platform/process_table.h"
#include "native/platform/reveal.h"
#include "native/platform/wake_watcher.h"
#include "native/platform/worker.h"
#include "native/platform/x11/app_launcher.h"

namespace tabulo {

namespace {

// Installed applications rarely change; re-reading them on every window event would be wasteful.
constexpr int64_t indexLifetimeSeconds = 30;

int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

X11Workspace::X11Workspace(const char* display, Worker* worker) : reader_(display), worker_(worker)
{
    prepareIconTheme();
    batch_.setSingleShot(true);
    // Short enough to feel immediate, long enough that a window's map, property and stacking
    // changes arrive as one refresh.
    batch_.setInterval(30);
    connect(&batch_, &QTimer::timeout, this, [this] { rescan(true); });
    wake_ = std::make_unique<WakeWatcher>([this] {
        if (observer_)
            observer_(WorkspaceEvent::Wake);
    });
    if (!reader_.connected())
        return;
    notifier_ = new QSocketNotifier(reader_.fileDescriptor(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &X11Workspace::drainEvents);
}

X11Workspace::~X11Workspace() = default;

bool X11Workspace::connected() const { return reader_.connected(); }

void X11Workspace::setObserver(std::function<void(WorkspaceEvent)> observer) { observer_ = std::move(observer); }

void X11Workspace::drainEvents()
{
    switch (reader_.drain()) {
    case X11WindowReader::Events::Lost:
        // The server is gone: keep the last list rather than spin on a dead socket.
        notifier_->setEnabled(false);
        break;
    case X11WindowReader::Events::Relevant:
        scheduleRescan();
        break;
    case X11WindowReader::Events::None:
        break;
    }
}

void X11Workspace::scheduleRescan()
{
    dirty_ = true;
    if (!batch_.isActive())
        batch_.start();
}

const DesktopIndex& X11Workspace::index()
{
    const int64_t now = nowSeconds();
    const bool stale = !index_ || now - indexLoadedAt_ >= indexLifetimeSeconds;
    if (stale && !worker_) {
        index_ = DesktopIndex::load();
        indexLoadedAt_ = now;
    } else if (stale && !indexLoading_) {
        // Walking the application folders is slow: until the fresh index arrives the old one (or
        // an empty one) answers, and the applications are described again once it is in.
        indexLoading_ = true;
        QPointer<X11Workspace> self(this);
        worker_->submit([self]() -> Worker::Completion {
            auto loaded = std::make_shared<DesktopIndex>(DesktopIndex::load());
            return [self, loaded] {
                if (!self)
                    return;
                self->indexLoading_ = false;
                self->index_ = std::move(*loaded);
                self->indexLoadedAt_ = nowSeconds();
                self->identities_.clear();
                self->scheduleRescan();
            };
        }, [self](const std::string&) {
            // The old index keeps answering; the next question tries again.
            if (self)
                self->indexLoading_ = false;
        });
    }
    if (!index_)
        index_.emplace(std::vector<DesktopIndex::Entry> {});
    return *index_;
}

std::vector<ClientWindow> X11Workspace::clientWindows()
{
    if (dirty_)
        rescan(false);
    return windows_;
}

std::vector<RunningApp> X11Workspace::runningApplications()
{
    if (dirty_)
        rescan(false);
    return apps_;
}

int32_t X11Workspace::activeProcess()
{
    if (dirty_)
        rescan(false);
    return active_;
}

RunningApp X11Workspace::describe(int32_t pid, const ClientWindow& first)
{
    if (auto it = identities_.find(pid); it != identities_.end())
        return it->second;
    RunningApp app;
    app.processIdentifier = pid;
    ProgramTraits traits {executablePath(pid), commandLine(pid), first.wmInstance, first.wmClass};
    if (auto identity = index().match(traits)) {
        app.bundleIdentifier = identity->id;
        app.bundlePath = identity->path;
        app.localizedName = identity->name;
    } else {
        app.bundlePath = traits.executable;
        app.localizedName = !traits.executable.empty() ? baseName(traits.executable) : first.wmClass;
    }
    identities_[pid] = app;
    return app;
}

void X11Workspace::rescan(bool notify)
{
    dirty_ = false;
    if (!reader_.connected())
        return;
    WindowReading reading = reader_.read();
    apps_ = group(reading.windows);
    windows_ = std::move(reading.windows);
    active_ = reading.activeProcess;
    desktop_ = reading.desktop;
    if (reading.changedMeanwhile)
        scheduleRescan();
    announce(notify);
}

// A normal window makes an application regular; the order is the order of first sight.
std::vector<RunningApp> X11Workspace::group(const std::vector<ClientWindow>& windows)
{
    std::map<int32_t, bool> regular;
    std::map<int32_t, bool> hidden;
    std::map<int32_t, const ClientWindow*> first;
    for (const auto& w : windows) {
        if (w.pid <= 0)
            continue;
        if (!first.count(w.pid)) {
            first[w.pid] = &w;
            hidden[w.pid] = true;
        }
        regular[w.pid] = regular[w.pid] || w.normal;
        hidden[w.pid] = hidden[w.pid] && w.hidden;
    }
    for (auto it = firstSeen_.begin(); it != firstSeen_.end();)
        it = first.count(it->first) ? std::next(it) : firstSeen_.erase(it);
    for (auto it = identities_.begin(); it != identities_.end();)
        it = first.count(it->first) ? std::next(it) : identities_.erase(it);
    // The first read has no launch order to go by; process ids come closest.
    for (const auto& [pid, w] : first)
        if (!firstSeen_.count(pid))
            firstSeen_[pid] = ++sequence_;
    std::vector<int32_t> order;
    for (const auto& [pid, w] : first)
        order.push_back(pid);
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return firstSeen_[a] < firstSeen_[b]; });

    std::vector<RunningApp> apps;
    apps.reserve(order.size());
    for (int32_t pid : order) {
        RunningApp app = describe(pid, *first[pid]);
        app.activationPolicy = regular[pid] ? ActivationPolicy::Regular : ActivationPolicy::Accessory;
        apps.push_back(std::move(app));
    }
    hiddenByPid_ = std::move(hidden);
    return apps;
}

void X11Workspace::announce(bool notify)
{
    // A read between the server's events and the batch (a repaint asking for the list) must not
    // swallow the batch's notifications: compare against what was last announced, not last read.
    WorkspaceSnapshot now {apps_, hiddenByPid_, active_, desktop_};
    if (!announced_) {
        announced_ = std::move(now);
        return;
    }
    if (!notify)
        return;
    const std::vector<WorkspaceEvent> events = classify(*announced_, now);
    announced_ = std::move(now);
    for (WorkspaceEvent event : events) {
        // A copy: the observer may replace or clear itself while it runs.
        if (auto observer = observer_)
            observer(event);
    }
}

bool X11Workspace::activate(int32_t pid)
{
    if (!reader_.connected() || pid <= 0)
        return false;
    if (dirty_)
        rescan(false);
    const ClientWindow* target = nullptr;
    for (const auto& w : windows_)
        if (w.pid == pid && (w.normal || !target || !target->normal))
            target = &w;
    if (!target)
        return false;
    reader_.activate(target->window);
    scheduleRescan();
    return true;
}

std::string X11Workspace::pathForIdentifier(const std::string& identifier)
{
    // The index is walked on the worker; the main thread walks no folders of its own.
    if (!worker_)
        return desktopEntryPath(identifier);
    for (const auto& entry : index().entries())
        if (entry.identity.id == identifier)
            return entry.identity.path;
    return {};
}

void X11Workspace::openApplication(const std::string& path, std::function<void(const std::string&)> done)
{
    auto finish = [this, done = std::move(done)](std::string error) {
        QTimer::singleShot(0, this, [done, error] {
            if (done)
                done(error);
        });
    };
    // A running instance comes to the front instead of starting another one.
    for (const auto& app : runningApplications()) {
        if (!app.bundlePath.empty() && app.bundlePath == path && activate(app.processIdentifier))
            return finish({});
    }
    finish(launchApplication(path));
}

QIcon X11Workspace::iconForFile(const std::string& path) { return applicationIcon(path); }

void X11Workspace::selectFile(const std::string& path) { revealInFileViewer(path); }

std::unique_ptr<Workspace> makeWorkspace(Worker* worker) { return std::make_unique<X11Workspace>(nullptr, worker); }

} // namespace tabulo
