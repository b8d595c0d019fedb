// X11 realisation of the workspace: client windows to processes to applications, and their notifications.
#include "native/platform/x11/x11_workspace.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>

#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QSocketNotifier>

// GIO names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#pragma pop_macro("signals")
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>

#include "native/platform/app_icons.h"
#include "native/platform/process_table.h"
#include "native/platform/reveal.h"
#include "native/platform/wake_watcher.h"
#include "native/platform/worker.h"

namespace tabulo {
namespace fs = std::filesystem;

namespace {

// Installed applications rarely change; re-reading them on every window event would be wasteful.
constexpr int64_t indexLifetimeSeconds = 30;

int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string propertyText(xcb_get_property_reply_t* r)
{
    if (!r || r->format != 8)
        return {};
    const int len = xcb_get_property_value_length(r);
    std::string s(static_cast<const char*>(xcb_get_property_value(r)), static_cast<size_t>(std::max(0, len)));
    while (!s.empty() && s.back() == '\0')
        s.pop_back();
    return s;
}

std::vector<std::string> splitNul(const std::string& s)
{
    std::vector<std::string> out;
    if (s.empty())
        return out;
    std::string::size_type start = 0;
    while (start <= s.size()) {
        auto end = s.find('\0', start);
        if (end == std::string::npos)
            end = s.size();
        out.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

bool hasAtom(const xcb_ewmh_get_atoms_reply_t& atoms, xcb_atom_t atom)
{
    return std::find(atoms.atoms, atoms.atoms + atoms.atoms_len, atom) != atoms.atoms + atoms.atoms_len;
}

// Outside a desktop session Qt knows no theme beyond hicolor, where few applications have icons.
void ensureIconThemeFallback()
{
    const QString fallback = QIcon::fallbackThemeName();
    if (!fallback.isEmpty() && fallback != QStringLiteral("hicolor"))
        return;
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    // Setting the theme again makes Qt drop what it looked up before the fallback existed.
    QIcon::setThemeName(QIcon::themeName().isEmpty() ? QStringLiteral("hicolor") : QIcon::themeName());
}

// The program inside an application bundle, for bundles imported from another system's Dock.
std::string bundleExecutable(const std::string& bundle)
{
    std::error_code ec;
    const fs::path macos = fs::path(bundle) / "Contents" / "MacOS";
    std::string found;
    for (fs::directory_iterator it(macos, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && access(it->path().c_str(), X_OK) == 0) {
            if (!found.empty())
                return {};
            found = it->path().string();
        }
    }
    return found;
}

} // namespace

struct X11Workspace::X {
    xcb_connection_t* c = nullptr;
    xcb_ewmh_connection_t ewmh {};
    bool ewmhReady = false;
    int screen = 0;
    xcb_window_t root = 0;
    bool managed = false; // a window manager publishes the client list
    std::string host;

    ~X()
    {
        if (ewmhReady)
            xcb_ewmh_connection_wipe(&ewmh);
        if (c)
            xcb_disconnect(c);
    }
};

X11Workspace::X11Workspace(const char* display, Worker* worker) : x_(std::make_unique<X>()), worker_(worker)
{
    ensureIconThemeFallback();
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0)
        x_->host = host;

    batch_.setSingleShot(true);
    // Short enough to feel immediate, long enough that a window's map, property and stacking
    // changes arrive as one refresh.
    batch_.setInterval(30);
    connect(&batch_, &QTimer::timeout, this, [this] { rescan(true); });
    wake_ = std::make_unique<WakeWatcher>([this] {
        if (observer_)
            observer_(WorkspaceEvent::Wake);
    });

    xcb_connection_t* c = xcb_connect(display, &x_->screen);
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return;
    }
    x_->c = c;
    xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(c, &x_->ewmh);
    x_->ewmhReady = xcb_ewmh_init_atoms_replies(&x_->ewmh, cookies, nullptr) != 0;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < x_->screen && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        x_.reset(new X);
        return;
    }
    x_->root = it.data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, x_->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &X11Workspace::drainEvents);
}

X11Workspace::~X11Workspace() = default;

bool X11Workspace::connected() const { return x_->c != nullptr; }

void X11Workspace::setObserver(std::function<void(WorkspaceEvent)> observer) { observer_ = std::move(observer); }

void X11Workspace::drainEvents()
{
    if (!x_->c)
        return;
    bool relevant = false;
    while (xcb_generic_event_t* ev = xcb_poll_for_event(x_->c)) {
        switch (ev->response_type & ~0x80) {
        case XCB_MAP_NOTIFY:
        case XCB_UNMAP_NOTIFY:
        case XCB_DESTROY_NOTIFY:
        case XCB_REPARENT_NOTIFY:
            relevant = true;
            break;
        case XCB_PROPERTY_NOTIFY: {
            auto* p = reinterpret_cast<xcb_property_notify_event_t*>(ev);
            if (!x_->ewmhReady || p->window != x_->root)
                break;
            const auto& e = x_->ewmh;
            if (p->atom == e._NET_CLIENT_LIST_STACKING || p->atom == e._NET_CLIENT_LIST
                || p->atom == e._NET_ACTIVE_WINDOW || p->atom == e._NET_CURRENT_DESKTOP)
                relevant = true;
            break;
        }
        default:
            break;
        }
        free(ev);
    }
    if (xcb_connection_has_error(x_->c)) {
        // The server is gone: keep the last list rather than spin on a dead socket.
        notifier_->setEnabled(false);
        return;
    }
    if (relevant)
        scheduleRescan();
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
    if (!x_->c)
        return;
    xcb_connection_t* c = x_->c;
    auto& ewmh = x_->ewmh;

    std::vector<xcb_window_t> list;
    x_->managed = false;
    if (x_->ewmhReady) {
        xcb_ewmh_get_windows_reply_t r;
        if (xcb_ewmh_get_client_list_stacking_reply(&ewmh, xcb_ewmh_get_client_list_stacking(&ewmh, x_->screen), &r, nullptr)) {
            list.assign(r.windows, r.windows + r.windows_len);
            xcb_ewmh_get_windows_reply_wipe(&r);
            x_->managed = true;
        } else if (xcb_ewmh_get_client_list_reply(&ewmh, xcb_ewmh_get_client_list(&ewmh, x_->screen), &r, nullptr)) {
            list.assign(r.windows, r.windows + r.windows_len);
            xcb_ewmh_get_windows_reply_wipe(&r);
            x_->managed = true;
        }
    }
    if (!x_->managed) {
        // No window manager: the top-level windows are the root's children, bottom to top.
        if (auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, x_->root), nullptr)) {
            auto* children = xcb_query_tree_children(tree);
            list.assign(children, children + xcb_query_tree_children_length(tree));
            free(tree);
        }
    }

    struct Cookies {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_property_cookie_t pid, klass, type, state, transient, command, machine;
    };
    std::vector<Cookies> cookies;
    cookies.reserve(list.size());
    for (xcb_window_t w : list) {
        Cookies k {};
        k.attributes = xcb_get_window_attributes(c, w);
        k.pid = x_->ewmhReady ? xcb_ewmh_get_wm_pid(&ewmh, w) : xcb_get_property_cookie_t {0};
        k.klass = xcb_icccm_get_wm_class(c, w);
        k.type = x_->ewmhReady ? xcb_ewmh_get_wm_window_type(&ewmh, w) : xcb_get_property_cookie_t {0};
        k.state = x_->ewmhReady ? xcb_ewmh_get_wm_state(&ewmh, w) : xcb_get_property_cookie_t {0};
        k.transient = xcb_icccm_get_wm_transient_for(c, w);
        k.command = xcb_get_property(c, 0, w, XCB_ATOM_WM_COMMAND, XCB_GET_PROPERTY_TYPE_ANY, 0, 16384);
        k.machine = xcb_get_property(c, 0, w, XCB_ATOM_WM_CLIENT_MACHINE, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
        cookies.push_back(k);
    }

    std::optional<std::vector<ProcessInfo>> processes;
    std::vector<ClientWindow> windows;
    windows.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const Cookies& k = cookies[i];
        xcb_generic_error_t* err = nullptr;
        auto* attributes = xcb_get_window_attributes_reply(c, k.attributes, &err);
        // Every later reply of a window that vanished mid-read is an error too: read them all
        // anyway so no reply stays queued, and skip the window.
        bool alive = attributes != nullptr;
        free(err);
        const bool shown = attributes && (x_->managed
            || (attributes->map_state == XCB_MAP_STATE_VIEWABLE && !attributes->override_redirect
                && attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT));
        free(attributes);

        ClientWindow w;
        w.window = list[i];
        uint32_t pid = 0;
        if (x_->ewmhReady && !xcb_ewmh_get_wm_pid_reply(&ewmh, k.pid, &pid, nullptr))
            pid = 0;

        xcb_icccm_get_wm_class_reply_t klass;
        err = nullptr;
        if (xcb_icccm_get_wm_class_reply(c, k.klass, &klass, &err)) {
            w.wmInstance = klass.instance_name ? klass.instance_name : "";
            w.wmClass = klass.class_name ? klass.class_name : "";
            xcb_icccm_get_wm_class_reply_wipe(&klass);
        } else if (err) {
            alive = false;
            free(err);
        }

        bool typed = false;
        bool normalType = false;
        if (x_->ewmhReady) {
            xcb_ewmh_get_atoms_reply_t atoms;
            if (xcb_ewmh_get_wm_window_type_reply(&ewmh, k.type, &atoms, nullptr)) {
                typed = true;
                normalType = hasAtom(atoms, ewmh._NET_WM_WINDOW_TYPE_NORMAL);
                xcb_ewmh_get_atoms_reply_wipe(&atoms);
            }
            if (xcb_ewmh_get_wm_state_reply(&ewmh, k.state, &atoms, nullptr)) {
                w.hidden = hasAtom(atoms, ewmh._NET_WM_STATE_HIDDEN);
                xcb_ewmh_get_atoms_reply_wipe(&atoms);
            }
        }
        xcb_window_t transientFor = 0;
        const bool transient = xcb_icccm_get_wm_transient_for_reply(c, k.transient, &transientFor, nullptr) && transientFor;
        // ICCCM: a window that names no type is a normal window unless it is transient for another.
        w.normal = typed ? normalType : !transient;

        err = nullptr;
        auto* command = xcb_get_property_reply(c, k.command, &err);
        if (err) {
            alive = false;
            free(err);
        }
        const std::vector<std::string> argv = splitNul(propertyText(command));
        free(command);
        err = nullptr;
        auto* machineReply = xcb_get_property_reply(c, k.machine, &err);
        if (err) {
            alive = false;
            free(err);
        }
        const std::string machine = propertyText(machineReply);
        free(machineReply);

        if (!alive || !shown)
            continue;
        // A process id means nothing on another machine.
        const bool local = machine.empty() || machine == x_->host;
        if (pid != 0 && local) {
            w.pid = static_cast<int32_t>(pid);
        } else if (pid == 0 && !argv.empty() && machine == x_->host) {
            if (!processes)
                processes = currentUserProcesses();
            w.pid = processForCommand(*processes, argv);
        }
        windows.push_back(std::move(w));
    }

    // Active application and current desktop.
    int32_t active = 0;
    xcb_window_t activeWindow = 0;
    if (x_->ewmhReady) {
        if (!xcb_ewmh_get_active_window_reply(&ewmh, xcb_ewmh_get_active_window(&ewmh, x_->screen), &activeWindow, nullptr))
            activeWindow = 0;
    }
    if (!activeWindow) {
        if (auto* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)) {
            activeWindow = focus->focus;
            free(focus);
        }
        // The focus may sit in a child window: climb to the top-level one.
        for (int depth = 0; activeWindow > 1 && depth < 32; ++depth) {
            const bool known = std::any_of(windows.begin(), windows.end(), [&](const ClientWindow& w) { return w.window == activeWindow; });
            if (known)
                break;
            auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, activeWindow), nullptr);
            if (!tree) {
                activeWindow = 0;
                break;
            }
            const xcb_window_t parent = tree->parent;
            free(tree);
            if (parent == x_->root || parent == 0)
                break;
            activeWindow = parent;
        }
    }
    for (const auto& w : windows)
        if (w.window == activeWindow)
            active = w.pid;
    uint32_t desktop = 0;
    if (x_->ewmhReady && !xcb_ewmh_get_current_desktop_reply(&ewmh, xcb_ewmh_get_current_desktop(&ewmh, x_->screen), &desktop, nullptr))
        desktop = 0;

    // Group by process: a normal window makes an application regular.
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

    windows_ = std::move(windows);
    apps_ = std::move(apps);
    hiddenByPid_ = std::move(hidden);
    active_ = active;
    desktop_ = desktop;

    // Replies may have brought events along; they were read off the socket already.
    bool queued = false;
    while (xcb_generic_event_t* ev = xcb_poll_for_queued_event(c)) {
        const uint8_t type = ev->response_type & ~0x80;
        queued = queued || type == XCB_MAP_NOTIFY || type == XCB_UNMAP_NOTIFY || type == XCB_DESTROY_NOTIFY
            || type == XCB_PROPERTY_NOTIFY || type == XCB_REPARENT_NOTIFY;
        free(ev);
    }
    if (queued)
        scheduleRescan();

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
    if (!x_->c || pid <= 0)
        return false;
    if (dirty_)
        rescan(false);
    const ClientWindow* target = nullptr;
    for (const auto& w : windows_)
        if (w.pid == pid && (w.normal || !target || !target->normal))
            target = &w;
    if (!target)
        return false;
    xcb_connection_t* c = x_->c;
    if (x_->managed && x_->ewmhReady) {
        xcb_ewmh_request_change_active_window(&x_->ewmh, x_->screen, target->window, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
                                              XCB_CURRENT_TIME, XCB_NONE);
    } else {
        // Without a window manager nobody acts on the request: raise and focus it ourselves.
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c, target->window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, target->window, XCB_CURRENT_TIME);
    }
    xcb_flush(c);
    scheduleRescan();
    return true;
}

std::string X11Workspace::pathForIdentifier(const std::string& identifier)
{
    if (identifier.empty())
        return {};
    GDesktopAppInfo* info = g_desktop_app_info_new(identifier.c_str());
    if (!info)
        return {};
    std::string path;
    if (const char* file = g_desktop_app_info_get_filename(info))
        path = file;
    g_object_unref(info);
    return path;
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

    std::error_code ec;
    const fs::path file(path);
    if (file.extension() == ".desktop" && fs::is_regular_file(file, ec)) {
        GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(path.c_str());
        if (!info)
            return finish("无法读取应用描述 " + path);
        GAppLaunchContext* context = g_app_launch_context_new();
        GError* error = nullptr;
        // Without DO_NOT_REAP_CHILD GLib double-forks, so no child is left for us to reap.
        const gboolean ok = g_desktop_app_info_launch_uris_as_manager(info, nullptr, context, G_SPAWN_SEARCH_PATH,
                                                                      nullptr, nullptr, nullptr, nullptr, &error);
        std::string message;
        if (!ok)
            message = error && error->message ? error->message : "无法启动 " + path;
        if (error)
            g_error_free(error);
        g_object_unref(context);
        g_object_unref(info);
        return finish(message);
    }
    std::string program;
    if (fs::is_directory(file, ec))
        program = bundleExecutable(path);
    else if (fs::is_regular_file(file, ec) && access(path.c_str(), X_OK) == 0)
        program = path;
    if (program.empty())
        return finish("无法作为应用打开 " + path);
    if (!QProcess::startDetached(QString::fromStdString(program), {}, QString::fromStdString(file.parent_path().string())))
        return finish("无法启动 " + program);
    finish({});
}

QIcon X11Workspace::iconForFile(const std::string& path) { return applicationIcon(path); }

void X11Workspace::selectFile(const std::string& path) { revealInFileViewer(path); }

std::unique_ptr<Workspace> makeWorkspace(Worker* worker) { return std::make_unique<X11Workspace>(nullptr, worker); }

} // namespace tabulo
