// X11 realisation of the workspace: client windows to desktop entries to applications, and their notifications.
#include "native/platform/x11/x11_workspace.h"
#include "native/platform/desktop_files.h"

#include <algorithm>
#include <chrono>
#include <tuple>

#include <QPointer>
#include <QSocketNotifier>

#include <unistd.h>

#include "base/utf8.h"

#include "native/model/window_activation.h"
#include "native/platform/app_icons.h"
#include "native/platform/process_table.h"
#include "native/platform/reveal.h"
#include "native/platform/wake_watcher.h"
#include "native/platform/worker.h"
#include "native/platform/x11/app_launcher.h"

namespace tabulo {

namespace {

// Installed applications rarely change; re-reading them on every new window would be wasteful.
constexpr int64_t indexLifetimeSeconds = 30;

int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

X11Workspace::X11Workspace(const char* display, Worker* worker)
    : reader_(makeX11ClientWindows(display))
    , worker_(worker)
{
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0)
        host_ = host;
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
    if (!reader_->connected())
        return;
    notifier_ = new QSocketNotifier(reader_->fileDescriptor(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &X11Workspace::drainEvents);
    // The first reading may have taken events off the socket that it will not announce again.
    QTimer::singleShot(0, this, &X11Workspace::drainEvents);
}

X11Workspace::~X11Workspace() = default;

bool X11Workspace::connected() const { return reader_->connected(); }

void X11Workspace::setObserver(std::function<void(WorkspaceEvent)> observer) { observer_ = std::move(observer); }

void X11Workspace::drainEvents()
{
    const WindowChanges changes = reader_->drain();
    if (changes.lost) {
        // The server is gone: keep the last list rather than spin on a dead socket.
        if (notifier_)
            notifier_->setEnabled(false);
        return;
    }
    if (changes.list || changes.state || changes.active || changes.desktop)
        regroup_ = true;
    if (changes.any())
        scheduleRescan();
    if (changes.more)
        QTimer::singleShot(0, this, &X11Workspace::drainEvents);
}

void X11Workspace::scheduleRescan()
{
    dirty_ = true;
    if (!batch_.isActive())
        batch_.start();
}

void X11Workspace::loadIndexIfStale()
{
    const int64_t now = nowSeconds();
    if (index_ && now - indexLoadedAt_ < indexLifetimeSeconds)
        return;
    if (!worker_) {
        index_ = DesktopIndex::load();
        indexLoadedAt_ = now;
        ++indexGeneration_;
        return;
    }
    if (!index_)
        index_.emplace(std::vector<DesktopEntryFacts> {});
    if (indexLoading_)
        return;
    // Walking the application folders is slow: until the fresh index arrives the old one (or an
    // empty one) answers, and the windows are matched again once it is in, if it changed.
    indexLoading_ = true;
    QPointer<X11Workspace> self(this);
    worker_->submit(
        [self]() -> Worker::Completion {
            auto loaded = std::make_shared<DesktopIndex>(DesktopIndex::load());
            return [self, loaded] {
                if (!self)
                    return;
                self->indexLoading_ = false;
                self->indexLoadedAt_ = nowSeconds();
                if (self->index_ && self->index_->entries() == loaded->entries())
                    return;
                self->index_ = std::move(*loaded);
                ++self->indexGeneration_;
                self->regroup_ = true;
                self->scheduleRescan();
            };
        },
        [self](const std::string&) {
            // The old index keeps answering; the next question tries again.
            if (self)
                self->indexLoading_ = false;
        });
}

const ProcessFacts& X11Workspace::facts(int32_t pid)
{
    auto it = processes_.find(pid);
    if (it == processes_.end())
        it = processes_.emplace(pid, processFacts(pid)).first;
    return it->second;
}

std::vector<ClientWindow> X11Workspace::clientWindows()
{
    if (dirty_)
        rescan(false);
    return reader_->windows();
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

std::optional<std::vector<uint32_t>> X11Workspace::windowsOf(int32_t processIdentifier)
{
    if (dirty_)
        rescan(false);
    auto it = windowsByApp_.find(processIdentifier);
    if (it == windowsByApp_.end())
        return std::vector<uint32_t> {};
    return std::vector<uint32_t>(it->second.rbegin(), it->second.rend());
}

std::vector<int32_t> X11Workspace::processesOf(int32_t processIdentifier)
{
    if (dirty_)
        rescan(false);
    auto it = processesByApp_.find(processIdentifier);
    if (it == processesByApp_.end() || it->second.empty())
        return {processIdentifier};
    return it->second;
}

// Matches the windows whose identity changed since they were last matched; true when any
// window now belongs to another application.
bool X11Workspace::place(const std::vector<ClientWindow>& windows)
{
    bool moved = false;
    bool listed = false;
    std::optional<std::vector<ProcessInfo>> everyone;
    for (const ClientWindow& w : windows) {
        auto it = placements_.find(w.window);
        if (it != placements_.end() && it->second.identityVersion == w.identityVersion
            && it->second.indexGeneration == indexGeneration_)
            continue;
        if (!listed && it == placements_.end()) {
            // A new window: the installed applications may have changed since the last look.
            loadIndexIfStale();
            listed = true;
        }
        if (!index_)
            index_.emplace(std::vector<DesktopEntryFacts> {});
        // A process id means nothing on another machine.
        const bool here = w.machine.empty() || w.machine == host_;
        int32_t pid = 0;
        if (w.pid > 0 && here) {
            pid = w.pid;
        } else if (w.pid == 0 && !w.command.empty() && w.machine == host_) {
            if (!everyone)
                everyone = currentUserProcesses();
            pid = processForCommand(*everyone, w.command);
        }
        static const ProcessFacts none;
        const ProcessFacts& p = pid > 0 ? facts(pid) : none;
        const WindowMatch match = index_->catalog().match(w.identity, p);
        Placement next {w.identityVersion, indexGeneration_, p.local ? pid : 0,
                        applicationKey(match, index_->catalog(), w.identity, p, pid, w.window), match.entry};
        if (it == placements_.end() || it->second.key != next.key || it->second.process != next.process)
            moved = true;
        placements_[w.window] = std::move(next);
    }
    return moved;
}

void X11Workspace::rescan(bool notify)
{
    dirty_ = false;
    if (!reader_->connected())
        return;
    const std::vector<ClientWindow>& windows = reader_->windows();
    if (place(windows))
        regroup_ = true;
    if (regroup_) {
        regroup_ = false;
        group(windows);
    }
    announce(notify);
}

RunningApp X11Workspace::describe(std::optional<size_t> entry, int32_t process, const ClientWindow& first)
{
    RunningApp app;
    if (entry && index_ && *entry < index_->entries().size()) {
        const DesktopEntryFacts& e = index_->entries()[*entry];
        app.bundleIdentifier = e.id;
        app.bundlePath = e.path;
        app.localizedName = e.name;
        return app;
    }
    const std::string executable = process > 0 ? facts(process).executable : std::string();
    app.bundlePath = base::pathText(executable);
    app.localizedName = !executable.empty()   ? base::validUtf8(baseName(executable))
        : !first.identity.windowClass.empty() ? first.identity.windowClass
                                              : first.identity.instance;
    return app;
}

// Windows of one key make one application: regular when one of them is a normal window, in
// the order each key was first seen, under a stable number (its first process, or a negative
// stand-in when its windows name no process of this machine).
void X11Workspace::group(const std::vector<ClientWindow>& windows)
{
    struct Gathered {
        const ClientWindow* first = nullptr;
        std::optional<size_t> entry;
        int32_t process = 0;
        int32_t lowest = 0;
        bool regular = false;
        bool hidden = true;
        std::vector<uint32_t> windows;
        std::vector<int32_t> processes;
    };
    std::map<std::string, Gathered> gathered;
    for (const ClientWindow& w : windows) {
        const Placement& p = placements_[w.window];
        Gathered& g = gathered[p.key];
        if (!g.first) {
            g.first = &w;
            g.entry = p.entry;
        }
        if (!g.process)
            g.process = p.process;
        if (p.process > 0 && (g.lowest == 0 || p.process < g.lowest))
            g.lowest = p.process;
        g.regular = g.regular || w.normal;
        g.hidden = g.hidden && w.hidden;
        g.windows.push_back(w.window);
        if (p.process > 0 && std::find(g.processes.begin(), g.processes.end(), p.process) == g.processes.end())
            g.processes.push_back(p.process);
    }
    std::unordered_map<uint32_t, bool> shown;
    for (const ClientWindow& w : windows)
        shown[w.window] = true;
    for (auto it = placements_.begin(); it != placements_.end();)
        it = shown.count(it->first) ? std::next(it) : placements_.erase(it);
    for (auto it = groups_.begin(); it != groups_.end();)
        it = gathered.count(it->first) ? std::next(it) : groups_.erase(it);
    std::unordered_map<int32_t, bool> taken;
    for (const auto& [key, g] : groups_)
        taken[g.handle] = true;
    // Several applications seen in one reading (the first one above all) have no launch order to
    // go by; their lowest process ids, then window ids, come closest.
    std::vector<const std::string*> fresh;
    for (const auto& [key, g] : gathered)
        if (!groups_.count(key))
            fresh.push_back(&key);
    const auto age = [&](const std::string* key) {
        const Gathered& g = gathered[*key];
        return std::make_tuple(g.lowest == 0, g.lowest, g.windows.front());
    };
    std::sort(fresh.begin(), fresh.end(), [&](const std::string* a, const std::string* b) { return age(a) < age(b); });
    for (const std::string* key : fresh) {
        const Gathered& g = gathered[*key];
        Group made;
        made.firstSeen = ++sequence_;
        made.handle = g.lowest > 0 && !taken.count(g.lowest) ? g.lowest : --nextStandIn_;
        taken[made.handle] = true;
        groups_[*key] = made;
    }

    std::vector<const std::string*> order;
    for (const auto& [key, g] : gathered)
        order.push_back(&key);
    std::sort(order.begin(), order.end(), [&](const std::string* a, const std::string* b) {
        return groups_[*a].firstSeen < groups_[*b].firstSeen;
    });

    apps_.clear();
    windowsByApp_.clear();
    processesByApp_.clear();
    hiddenByPid_.clear();
    std::unordered_map<uint32_t, int32_t> owner;
    for (const std::string* key : order) {
        const Gathered& g = gathered[*key];
        const int32_t handle = groups_[*key].handle;
        RunningApp app = describe(g.entry, g.process, *g.first);
        app.processIdentifier = handle;
        app.activationPolicy = g.regular ? ActivationPolicy::Regular : ActivationPolicy::Accessory;
        apps_.push_back(std::move(app));
        hiddenByPid_[handle] = g.hidden;
        windowsByApp_[handle] = g.windows;
        std::vector<int32_t> processes = g.processes;
        std::sort(processes.begin(), processes.end());
        processesByApp_[handle] = std::move(processes);
        for (uint32_t w : g.windows)
            owner[w] = handle;
    }
    auto it = owner.find(reader_->activeWindow());
    active_ = it != owner.end() ? it->second : 0;
    attention_.clear();
    for (const ClientWindow& w : windows) {
        if (!w.attention) {
            attentionSeen_.erase(w.window);
            continue;
        }
        if (w.window == reader_->activeWindow())
            attentionSeen_.insert(w.window);
        if (!attentionSeen_.contains(w.window))
            if (auto o = owner.find(w.window); o != owner.end())
                attention_.insert(o->second);
    }
    std::erase_if(attentionSeen_, [&](uint32_t w) { return !owner.contains(w); });
    desktop_ = reader_->desktop();
    std::unordered_map<int32_t, bool> live;
    for (const auto& [window, p] : placements_)
        live[p.process] = true;
    for (auto p = processes_.begin(); p != processes_.end();)
        p = live.count(p->first) ? std::next(p) : processes_.erase(p);
}

void X11Workspace::announce(bool notify)
{
    // A read between the server's events and the batch (a repaint asking for the list) must not
    // swallow the batch's notifications: compare against what was last announced, not last read.
    WorkspaceSnapshot now {apps_, hiddenByPid_, active_, desktop_};
    const bool attentionChanged = announced_ && notify && attention_ != announcedAttention_;
    if (attentionChanged || !announced_)
        announcedAttention_ = attention_;
    if (attentionChanged)
        if (auto observer = observer_)
            observer(WorkspaceEvent::Attention);
    if (!announced_) {
        announced_ = std::move(now);
        return;
    }
    if (!notify || now == *announced_)
        return;
    const std::vector<WorkspaceEvent> events = classify(*announced_, now);
    announced_ = std::move(now);
    for (WorkspaceEvent event : events) {
        // A copy: the observer may replace or clear itself while it runs.
        if (auto observer = observer_)
            observer(event);
    }
}

bool X11Workspace::takesFiles(const std::string& path)
{
    if (!path.ends_with(".desktop"))
        return !path.empty();
    const std::optional<DesktopFile> file = readDesktopFile(path);
    return file && tabulo::takesFiles(*file);
}

bool X11Workspace::wantsAttention(int32_t processIdentifier)
{
    if (dirty_)
        rescan(false);
    return attention_.contains(processIdentifier);
}

bool X11Workspace::activate(int32_t processIdentifier)
{
    if (!reader_->connected() || processIdentifier == 0)
        return false;
    if (dirty_)
        rescan(false);
    auto it = windowsByApp_.find(processIdentifier);
    if (it == windowsByApp_.end() || it->second.empty())
        return false;
    const std::vector<ClientWindow>& windows = reader_->windows();
    std::vector<ActivationWindow> facts;
    for (uint32_t id : it->second) {
        auto w = std::find_if(windows.begin(), windows.end(), [&](const ClientWindow& c) { return c.window == id; });
        if (w != windows.end())
            facts.push_back({id, w->desktop, w->normal});
        else
            facts.push_back({id, std::nullopt, false});
    }
    const ActivationChoice choice = chooseActivation(facts, reader_->desktop());
    if (!choice.window)
        return false;
    // A window manager leaves a window on another desktop where it is and only marks it urgent.
    if (choice.switchTo)
        reader_->switchDesktop(*choice.switchTo);
    reader_->activate(choice.window);
    scheduleRescan();
    return true;
}

std::string X11Workspace::pathForIdentifier(const std::string& identifier)
{
    // The index is walked on the worker; the main thread walks no folders of its own.
    if (!worker_)
        return desktopEntryPath(identifier);
    loadIndexIfStale();
    for (const auto& entry : index_->entries())
        if (entry.id == identifier)
            return entry.path;
    return {};
}

void X11Workspace::openApplication(const std::string& path, std::function<void(base::Result<>)> done)
{
    auto finish = [this, done = std::move(done)](base::Result<> opened) {
        QTimer::singleShot(0, this, [done, opened] {
            if (done)
                done(opened);
        });
    };
    // A running instance comes to the front instead of starting another one.
    for (const auto& app : runningApplications()) {
        if (!app.bundlePath.empty() && app.bundlePath == path && activate(app.processIdentifier))
            return finish({});
    }
    finish(launchApplication(path));
}

void X11Workspace::startApplication(const std::string& path, const std::vector<std::string>& files,
                                    std::function<void(base::Result<>)> done)
{
    base::Result<> started = launchApplication(path, files);
    QTimer::singleShot(0, this, [done = std::move(done), started] {
        if (done)
            done(started);
    });
}

QIcon X11Workspace::iconForFile(const std::string& path) { return applicationIcon(path); }

void X11Workspace::selectFile(const std::string& path) { revealInFileViewer(path); }

std::unique_ptr<Workspace> makeWorkspace(Worker* worker) { return std::make_unique<X11Workspace>(nullptr, worker); }

} // namespace tabulo
