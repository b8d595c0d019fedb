// The workspace over any window reader: client windows to desktop entries to applications, published as one value.
#include "native/platform/desktop_workspace.h"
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

namespace tabulo {

DesktopWorkspace::DesktopWorkspace(std::unique_ptr<ClientWindows> reader, Worker* worker, ApplicationLauncher launch,
                                   std::shared_ptr<AppCatalog> catalog)
    : reader_(std::move(reader))
    , launch_(std::move(launch))
    , worker_(worker)
    , catalog_(catalog ? std::move(catalog) : makeAppCatalog(worker))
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
        if (auto observer = observer_)
            observer({state(), {WorkspaceEvent::Wake}});
    });
    catalogObserver_ = catalog_->addObserver([this] { catalogChanged(); });
    index_ = catalog_->index();
    if (!reader_->connected())
        return;
    if (reader_->fileDescriptor() >= 0) {
        notifier_ = new QSocketNotifier(reader_->fileDescriptor(), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &DesktopWorkspace::drainEvents);
    } else {
        // Events come through Qt's connection: drained once per turn of the loop.
        reader_->setNotify([this] { QTimer::singleShot(0, this, &DesktopWorkspace::drainEvents); });
    }
    // The first reading may have taken events off the socket that it will not announce again.
    QTimer::singleShot(0, this, &DesktopWorkspace::drainEvents);
}

DesktopWorkspace::~DesktopWorkspace() { catalog_->removeObserver(catalogObserver_); }

bool DesktopWorkspace::connected() const { return reader_->connected(); }

void DesktopWorkspace::setObserver(std::function<void(const DesktopChange&)> observer)
{
    observer_ = std::move(observer);
}

void DesktopWorkspace::drainEvents()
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
        QTimer::singleShot(0, this, &DesktopWorkspace::drainEvents);
}

void DesktopWorkspace::scheduleRescan()
{
    dirty_ = true;
    if (!batch_.isActive())
        batch_.start();
}

void DesktopWorkspace::catalogChanged()
{
    // Published with the batch: names, entries and icons change in the same value, one refresh.
    index_ = catalog_->index();
    ++catalogGeneration_;
    regroup_ = true;
    scheduleRescan();
}

void DesktopWorkspace::whenApplicationsKnown(std::function<void()> ready) { catalog_->whenLoaded(std::move(ready)); }

void DesktopWorkspace::flush()
{
    if (!reader_->connected())
        return;
    drainEvents();
    if (!dirty_)
        return;
    batch_.stop();
    rescan(true);
}

void DesktopWorkspace::followTitles(bool on)
{
    reader_->followTitles(on);
    // Titles that changed meanwhile are read with the next batch.
    if (on)
        scheduleRescan();
}

const ProcessFacts& DesktopWorkspace::facts(int32_t pid)
{
    auto it = processes_.find(pid);
    if (it == processes_.end())
        it = processes_.emplace(pid, processFacts(pid)).first;
    return it->second;
}

std::vector<ClientWindow> DesktopWorkspace::clientWindows()
{
    if (dirty_)
        rescan(false);
    std::vector<ClientWindow> windows = reader_->windows();
    drainIfWaiting();
    return windows;
}

void DesktopWorkspace::drainIfWaiting()
{
    // Reading titles took events off the socket: its notifier will not tell of them again.
    if (reader_->waiting())
        QTimer::singleShot(0, this, &DesktopWorkspace::drainEvents);
}

DesktopValue DesktopWorkspace::state()
{
    if (!read_)
        rescan(false);
    return published_;
}

// Matches the windows whose identity changed since they were last matched; true when any
// window now belongs to another application.
bool DesktopWorkspace::place(const std::vector<ClientWindow>& windows)
{
    bool moved = false;
    bool retryUnread = false;
    static const DesktopCatalog unknown;
    const DesktopCatalog& catalog = index_ ? index_->matching() : unknown;
    const uint64_t generation = index_ ? index_->generation() : 0;
    ProcessLookup lookup;
    for (const ClientWindow& w : windows) {
        auto it = placements_.find(w.window);
        if (it != placements_.end() && it->second.identityVersion == w.identityVersion
            && it->second.indexGeneration == generation)
            continue;
        // A process id means nothing on another machine.
        const bool here = w.machine.empty() || w.machine == host_;
        int32_t pid = 0;
        bool waiting = false;
        if (w.pid > 0 && here) {
            pid = w.pid;
        } else if (w.pid == 0 && !w.command.empty() && w.machine == host_) {
            if (auto found = commandPids_.find(w.window);
                found != commandPids_.end() && found->second.command == w.command)
                pid = found->second.pid;
            else {
                lookup.commands.emplace_back(w.window, w.command);
                waiting = true;
            }
        }
        if (pid > 0 && !processes_.count(pid)) {
            lookup.pids.push_back(pid);
            waiting = true;
        }
        // Its process is being read: the window joins (or moves) once it is, in one refresh.
        if (waiting && worker_)
            continue;
        if (waiting)
            pid = lookUpInPlace(w, pid);
        static const ProcessFacts none;
        const ProcessFacts& p = pid > 0 ? facts(pid) : none;
        const WindowMatch match = catalog.match(w.identity, p);
        Placement next {w.identityVersion, generation,
                        p.local ? pid : 0, applicationKey(match, catalog, w.identity, p, pid, w.window),
                        match.entry,       match.by};
        // A process caught between fork and exec has no command line yet: read it again shortly
        // (a few times) rather than keep the window unattributed for good.
        if (pid > 0 && !p.local && unreadTries_[pid]++ < unreadRetries) {
            processes_.erase(pid);
            next.identityVersion = unsettled;
            retryUnread = true;
        }
        if (it == placements_.end() || it->second.key != next.key || it->second.process != next.process)
            moved = true;
        placements_[w.window] = std::move(next);
    }
    if (retryUnread)
        QTimer::singleShot(unreadRetryMs, this, [this] {
            regroup_ = true;
            scheduleRescan();
        });
    if (worker_ && (!lookup.pids.empty() || !lookup.commands.empty()))
        lookUp(std::move(lookup));
    return moved;
}

int32_t DesktopWorkspace::lookUpInPlace(const ClientWindow& w, int32_t pid)
{
    if (pid == 0) {
        pid = processForCommand(currentUserProcesses(), w.command);
        commandPids_[w.window] = {w.command, pid};
    }
    return pid;
}

// The /proc reads for new windows, on the worker: a walk of every process for a window that
// names only its command, and each new process's facts.
void DesktopWorkspace::lookUp(ProcessLookup lookup)
{
    if (lookingUp_) {
        lookUpAgain_ = true;
        return;
    }
    lookingUp_ = true;
    QPointer<DesktopWorkspace> self(this);
    worker_->submit(
        [self, lookup = std::move(lookup)]() mutable -> Worker::Completion {
            auto found = std::make_shared<ProcessLookup>(std::move(lookup));
            if (!found->commands.empty()) {
                const std::vector<ProcessInfo> everyone = currentUserProcesses();
                for (auto& [window, command] : found->commands)
                    found->commandPids.emplace_back(window, CommandPid {command, processForCommand(everyone, command)});
            }
            for (const auto& [window, known] : found->commandPids)
                if (known.pid > 0)
                    found->pids.push_back(known.pid);
            for (int32_t pid : found->pids)
                found->facts.emplace_back(pid, processFacts(pid));
            return [self, found] {
                if (!self)
                    return;
                for (auto& [window, known] : found->commandPids)
                    self->commandPids_[window] = std::move(known);
                for (auto& [pid, facts] : found->facts)
                    self->processes_.try_emplace(pid, std::move(facts));
                self->finishLookUp();
            };
        },
        [self](const std::string&) {
            if (self)
                self->finishLookUp();
        });
}

void DesktopWorkspace::finishLookUp()
{
    lookingUp_ = false;
    lookUpAgain_ = false;
    // The windows that waited are placed now; any that still miss something ask again.
    regroup_ = true;
    scheduleRescan();
}

void DesktopWorkspace::rescan(bool notify)
{
    dirty_ = false;
    read_ = true;
    if (!reader_->connected()) {
        if (!published_)
            published_ = std::make_shared<const DesktopState>();
        return;
    }
    const std::vector<ClientWindow>& windows = reader_->windows();
    drainIfWaiting();
    if (place(windows))
        regroup_ = true;
    if (regroup_) {
        regroup_ = false;
        group(windows);
    }
    publish(notify, windows);
}

RunningApp DesktopWorkspace::describe(std::optional<size_t> entry, int32_t process, const ClientWindow& first)
{
    RunningApp app;
    if (entry && index_ && *entry < index_->entries().size()) {
        const DesktopEntryFacts& e = index_->entries()[*entry];
        app.bundleIdentifier = e.id;
        app.bundlePath = e.path;
        app.localizedName = e.name;
        return app;
    }
    static const ProcessFacts none;
    const OwnIdentity own = ownIdentity(first.identity, process > 0 ? facts(process) : none);
    // A script's or a program's path is bytes from /proc: sent as text, opened by its bytes.
    app.bundleIdentifier = base::validUtf8(own.identifier);
    app.bundlePath = base::pathText(own.location);
    app.localizedName = base::validUtf8(own.name);
    return app;
}

// Windows of one key make one application: regular when one of them is a normal window, in
// the order each key was first seen, under a stable number (its first process, or a negative
// stand-in when its windows name no process of this machine).
void DesktopWorkspace::group(const std::vector<ClientWindow>& windows)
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
        auto placed = placements_.find(w.window);
        if (placed == placements_.end())
            continue; // its process is still being read
        const Placement& p = placed->second;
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
    // A lookup on the worker is for windows not placed yet: what it brings is kept for them.
    if (!lookingUp_)
        for (auto p = processes_.begin(); p != processes_.end();)
            p = live.count(p->first) ? std::next(p) : processes_.erase(p);
    for (auto c = commandPids_.begin(); c != commandPids_.end();)
        c = shown.count(c->first) ? std::next(c) : commandPids_.erase(c);
    std::erase_if(unreadTries_, [&](const auto& tries) {
        return std::none_of(windows.begin(), windows.end(),
                            [&](const ClientWindow& w) { return w.pid == tries.first; });
    });
}

// The value of this reading: windows front-most first, each with what it was matched to.
DesktopValue DesktopWorkspace::value(const std::vector<ClientWindow>& windows) const
{
    auto next = std::make_shared<DesktopState>();
    std::unordered_map<uint32_t, int32_t> owner;
    for (const auto& [handle, ids] : windowsByApp_)
        for (uint32_t id : ids)
            owner[id] = handle;
    next->windows.reserve(windows.size());
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const ClientWindow& w = *it;
        DesktopWindow d;
        d.id = w.window;
        d.identity = w.identity;
        d.normal = w.normal;
        d.dialog = w.dialog;
        d.attention = w.attention;
        // 0xFFFFFFFF: on every desktop.
        const bool elsewhere = w.desktop && *w.desktop != 0xFFFFFFFFu && *w.desktop != desktop_;
        d.state = w.hidden ? WindowState::Minimised : elsewhere ? WindowState::OtherDesktop : WindowState::Normal;
        if (auto placed = placements_.find(w.window); placed != placements_.end()) {
            const Placement& p = placed->second;
            d.process = p.process;
            d.matchedBy = p.by;
            if (p.entry && index_ && *p.entry < index_->entries().size()) {
                d.entryId = index_->entries()[*p.entry].id;
                d.entryPath = index_->entries()[*p.entry].path;
            }
        }
        if (auto o = owner.find(w.window); o != owner.end())
            d.app = o->second;
        next->windows.push_back(std::move(d));
    }
    for (const RunningApp& app : apps_) {
        DesktopApp a;
        a.app = app;
        const int32_t handle = app.processIdentifier;
        if (auto ids = windowsByApp_.find(handle); ids != windowsByApp_.end())
            a.windows.assign(ids->second.rbegin(), ids->second.rend());
        if (auto ps = processesByApp_.find(handle); ps != processesByApp_.end())
            a.processes = ps->second;
        auto hidden = hiddenByPid_.find(handle);
        a.hidden = hidden != hiddenByPid_.end() && hidden->second;
        a.attention = attention_.contains(handle);
        next->apps.push_back(std::move(a));
    }
    next->activeWindow = reader_->activeWindow();
    next->activeApp = active_;
    next->desktop = desktop_;
    next->catalogGeneration = catalogGeneration_;
    return next;
}

void DesktopWorkspace::publish(bool notify, const std::vector<ClientWindow>& windows)
{
    DesktopValue next = value(windows);
    // A first reading (or one made before anyone listens) announces nothing: it is the start.
    WorkspaceSnapshot now {apps_, hiddenByPid_, active_, desktop_};
    if (!announced_ || !notify) {
        if (!announced_) {
            announced_ = std::move(now);
            announcedAttention_ = attention_;
        }
        // A reading between batches (an activation) leaves publishing to the batch.
        if (!published_)
            published_ = std::move(next);
        return;
    }
    std::vector<WorkspaceEvent> events;
    if (attention_ != announcedAttention_) {
        announcedAttention_ = attention_;
        events.push_back(WorkspaceEvent::Attention);
    }
    if (now != *announced_) {
        std::vector<WorkspaceEvent> classified = classify(*announced_, now);
        events.insert(events.end(), classified.begin(), classified.end());
        announced_ = std::move(now);
    }
    if (published_ && *published_ == *next && events.empty())
        return;
    published_ = std::move(next);
    // A copy: the observer may replace or clear itself while it runs.
    if (auto observer = observer_)
        observer({published_, std::move(events)});
}

bool DesktopWorkspace::takesFiles(const std::string& path)
{
    if (!path.ends_with(".desktop"))
        return !path.empty();
    const std::optional<DesktopFile> file = readDesktopFile(path);
    return file && tabulo::takesFiles(*file);
}

bool DesktopWorkspace::activate(int32_t processIdentifier)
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

std::string DesktopWorkspace::pathForIdentifier(const std::string& identifier)
{
    // Before the first reading nothing is known: callers wait with whenApplicationsKnown.
    const DesktopEntryFacts* entry = index_ ? index_->byId(identifier) : nullptr;
    return entry ? entry->path : std::string();
}

void DesktopWorkspace::openApplication(const std::string& path, std::function<void(base::Result<>)> done)
{
    auto finish = [this, done = std::move(done)](base::Result<> opened) {
        QTimer::singleShot(0, this, [done, opened] {
            if (done)
                done(opened);
        });
    };
    // A running instance comes to the front instead of starting another one.
    for (const auto& app : state()->apps) {
        if (!app.app.bundlePath.empty() && app.app.bundlePath == path && activate(app.app.processIdentifier))
            return finish({});
    }
    finish(launch_ ? launch_(path, {}) : base::fail(std::string("no launcher")));
}

void DesktopWorkspace::startApplication(const std::string& path, const std::vector<std::string>& files,
                                        std::function<void(base::Result<>)> done)
{
    base::Result<> started = launch_ ? launch_(path, files) : base::fail(std::string("no launcher"));
    QTimer::singleShot(0, this, [done = std::move(done), started] {
        if (done)
            done(started);
    });
}

QIcon DesktopWorkspace::iconForFile(const std::string& path) { return applicationIcon(path); }

void DesktopWorkspace::selectFile(const std::string& path) { revealInFileViewer(path); }

} // namespace tabulo
