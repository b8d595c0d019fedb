// The one X11 reader of client windows: atoms interned once, a cache per window, one property re-read per change.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <xcb/xcb.h>

#include "native/platform/client_windows.h"
#include "native/platform/process_table.h"
#include "native/platform/x11/x11_properties.h"
#include "native/platform/x11/x11_requests.h"

namespace tabulo {
namespace {

enum Atom {
    ClientListStacking,
    ClientList,
    ActiveWindow,
    CurrentDesktop,
    WmDesktop,
    Pid,
    WindowType,
    WindowTypeNormal,
    WindowTypeDialog,
    State,
    StateHidden,
    NetName,
    Utf8String,
    GtkApplicationId,
    KdeDesktopFile,
    StateDemandsAttention,
    AtomCount
};
constexpr std::array<const char*, AtomCount> atomNames {"_NET_CLIENT_LIST_STACKING",
                                                        "_NET_CLIENT_LIST",
                                                        "_NET_ACTIVE_WINDOW",
                                                        "_NET_CURRENT_DESKTOP",
                                                        "_NET_WM_DESKTOP",
                                                        "_NET_WM_PID",
                                                        "_NET_WM_WINDOW_TYPE",
                                                        "_NET_WM_WINDOW_TYPE_NORMAL",
                                                        "_NET_WM_WINDOW_TYPE_DIALOG",
                                                        "_NET_WM_STATE",
                                                        "_NET_WM_STATE_HIDDEN",
                                                        "_NET_WM_NAME",
                                                        "UTF8_STRING",
                                                        "_GTK_APPLICATION_ID",
                                                        "_KDE_NET_WM_DESKTOP_FILE",
                                                        "_NET_WM_STATE_DEMANDS_ATTENTION"};

struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Owned = std::unique_ptr<T, FreeReply>;

std::vector<xcb_atom_t> atomList(const xcb_get_property_reply_t* r)
{
    if (!r || r->format != 32)
        return {};
    const auto* v = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
    return std::vector<xcb_atom_t>(v, v + xcb_get_property_value_length(r) / 4);
}

uint32_t cardinal(const xcb_get_property_reply_t* r)
{
    if (!r || r->format != 32 || xcb_get_property_value_length(r) < 4)
        return 0;
    uint32_t v = 0;
    std::memcpy(&v, xcb_get_property_value(r), 4);
    return v;
}

// The raw 8-bit value, NULs kept (WM_CLASS and WM_COMMAND are lists).
std::string rawText(const xcb_get_property_reply_t* r)
{
    if (!r || r->format != 8)
        return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(r)),
                       size_t(std::max(0, xcb_get_property_value_length(r))));
}

class X11ClientWindows final : public ClientWindows, private QAbstractNativeEventFilter {
public:
    // With `shared` (Qt's own connection) the events come through Qt's event filter; otherwise the
    // reader connects to `display` itself and reads its socket. With `notices` too (the worker's
    // connection to the same display), client windows' property changes are asked for there and
    // read when the main loop is about to sleep anyway: a window renaming itself then wakes no
    // thread of ours, where on Qt's connection each change woke Qt's event thread and the main one.
    X11ClientWindows(const char* display, xcb_connection_t* shared,
                     std::shared_ptr<x11::WorkerConnection> notices = nullptr)
    {
        int screen = 0;
        xcb_connection_t* c = shared ? shared : xcb_connect(display, &screen);
        if (!c || xcb_connection_has_error(c)) {
            if (c && !shared)
                xcb_disconnect(c);
            return;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screen && it.rem; ++i)
            xcb_screen_next(&it);
        if (!it.rem) {
            if (!shared)
                xcb_disconnect(c);
            return;
        }
        shared_ = shared != nullptr;
        ownIdBase_ = xcb_get_setup(c)->resource_id_base;
        ownIdMask_ = xcb_get_setup(c)->resource_id_mask;
        c_ = c;
        root_ = it.data->root;
        std::array<xcb_intern_atom_cookie_t, AtomCount> cookies;
        for (size_t i = 0; i < AtomCount; ++i)
            cookies[i] = xcb_intern_atom(c_, 0, uint16_t(std::strlen(atomNames[i])), atomNames[i]);
        for (size_t i = 0; i < AtomCount; ++i) {
            Owned<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(c_, cookies[i], nullptr));
            atoms_[i] = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        }
        uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        if (shared_) {
            // The mask is per client: Qt's own selection on the root stays.
            Owned<xcb_get_window_attributes_reply_t> a(
                xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, root_), nullptr));
            mask |= a ? a->your_event_mask : 0;
            QCoreApplication::instance()->installNativeEventFilter(this);
            if (notices && !xcb_connection_has_error(notices->connection()))
                takeNoticesFrom(std::move(notices));
        }
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        listDirty_ = activeDirty_ = desktopDirty_ = true;
        refresh();
    }

    ~X11ClientWindows() override
    {
        if (notices_) {
            notices_->unfollow(this);
            context_.reset();
        }
        if (shared_) {
            if (QCoreApplication* app = QCoreApplication::instance())
                app->removeNativeEventFilter(this);
        } else if (c_) {
            xcb_disconnect(c_);
        }
    }

    bool connected() const override { return c_ != nullptr; }
    int fileDescriptor() const override { return c_ && !shared_ ? xcb_get_file_descriptor(c_) : -1; }
    void setNotify(std::function<void()> arrived) override { arrived_ = std::move(arrived); }
    uint32_t activeWindow() const override { return active_; }
    uint32_t desktop() const override { return desktop_; }

    const std::vector<ClientWindow>& windows() override
    {
        catchUp();
        if (!staleTitles_.empty() && c_) {
            for (const auto& [w, fields] : staleTitles_)
                if (cache_.count(w))
                    pending_[w] |= fields;
            staleTitles_.clear();
            const WindowChanges kept = changes_;
            readPending();
            changes_ = kept;
            // Events that came with the replies wait in xcb's queue, out of the notifier's sight.
            // (On Qt's connection they are Qt's to read.)
            while (xcb_generic_event_t* ev = shared_ ? nullptr : xcb_poll_for_queued_event(c_)) {
                take(ev);
                std::free(ev);
                waiting_ = true;
            }
        }
        if (viewDirty_) {
            view_.clear();
            for (uint32_t id : order_) {
                auto it = cache_.find(id);
                if (it != cache_.end() && shown(it->second))
                    view_.push_back(it->second.window);
            }
            viewDirty_ = false;
        }
        return view_;
    }

    bool waiting() const override { return waiting_; }

    void followTitles(bool on) override
    {
        followTitles_ = on;
        followingTitles_ = on;
        if (!notices_)
            return;
        watchNotices();
        catchUp();
    }

    WindowChanges drain() override
    {
        changes_ = {};
        if (!c_)
            return changes_;
        if (shared_) {
            catchUp();
            // Qt reads the events; what came through its filter is waiting here.
            for (const RawEvent& raw : std::exchange(inbox_, {}))
                take(reinterpret_cast<xcb_generic_event_t*>(const_cast<uint8_t*>(raw.data())));
            refresh();
            if (xcb_connection_has_error(c_))
                changes_.lost = true;
            return changes_;
        }
        if (std::exchange(waiting_, false))
            refresh();
        // Reading replies may bring more events along: take those too, a bounded number of times.
        for (int round = 0; round < 8; ++round) {
            bool any = false;
            while (xcb_generic_event_t* ev = round == 0 ? xcb_poll_for_event(c_) : xcb_poll_for_queued_event(c_)) {
                any = true;
                take(ev);
                std::free(ev);
            }
            if (!any)
                break;
            refresh();
            if (round == 7)
                changes_.more = true;
        }
        if (xcb_connection_has_error(c_))
            changes_.lost = true;
        return changes_;
    }

    void activate(uint32_t window) override
    {
        if (!c_)
            return;
        if (managed_) {
            xcb_client_message_event_t ev {};
            ev.response_type = XCB_CLIENT_MESSAGE;
            ev.format = 32;
            ev.window = window;
            ev.type = atoms_[ActiveWindow];
            ev.data.data32[0] = 2; // a pager or taskbar asks, on the user's behalf
            ev.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(c_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                           reinterpret_cast<const char*>(&ev));
        } else {
            // Without a window manager nobody acts on the request: raise and focus it ourselves.
            const uint32_t above = XCB_STACK_MODE_ABOVE;
            xcb_configure_window(c_, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
            xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
            activeDirty_ = true;
        }
        xcb_flush(c_);
    }

    void switchDesktop(uint32_t desktop) override
    {
        if (!c_ || !managed_)
            return;
        xcb_client_message_event_t ev {};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = root_;
        ev.type = atoms_[CurrentDesktop];
        ev.data.data32[0] = desktop;
        ev.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&ev));
        xcb_flush(c_);
    }

private:
    // What a property's change makes us read again.
    enum Field : unsigned {
        FClass = 1,
        FPid = 2,
        FMachine = 4,
        FCommand = 8,
        FGtkId = 16,
        FKdeFile = 32,
        FType = 64,
        FState = 128,
        FTransient = 256,
        FNetName = 512,
        FName = 1024,
        FAttributes = 2048,
        FDesktop = 4096,
        FHints = 8192,
        FAll = 16383
    };

    struct Entry {
        ClientWindow window;
        bool typed = false, typeNormal = false, typeDialog = false, transient = false;
        bool demandsAttention = false, urgent = false;
        bool viewable = true, overrideRedirect = false, inputOnly = false;
        std::string netName, name;
    };

    unsigned fieldOf(xcb_atom_t atom) const
    {
        if (atom == XCB_ATOM_WM_CLASS)
            return FClass;
        if (atom == atoms_[Pid])
            return FPid;
        if (atom == XCB_ATOM_WM_CLIENT_MACHINE)
            return FMachine;
        if (atom == XCB_ATOM_WM_COMMAND)
            return FCommand;
        if (atom == atoms_[GtkApplicationId])
            return FGtkId;
        if (atom == atoms_[KdeDesktopFile])
            return FKdeFile;
        if (atom == atoms_[WindowType])
            return FType;
        if (atom == atoms_[State])
            return FState;
        if (atom == XCB_ATOM_WM_TRANSIENT_FOR)
            return FTransient;
        if (atom == atoms_[NetName])
            return FNetName;
        if (atom == XCB_ATOM_WM_NAME)
            return FName;
        if (atom == atoms_[WmDesktop])
            return FDesktop;
        if (atom == XCB_ATOM_WM_HINTS)
            return FHints;
        return 0;
    }

    using RawEvent = std::array<uint8_t, sizeof(xcb_generic_event_t)>;

    // Qt's event filter, on the main thread: keeps a copy of what the reader follows.
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type == "xcb_generic_event_t")
            keep(static_cast<const xcb_generic_event_t*>(message));
        return false;
    }

    // Copies an event the reader follows into the inbox, and tells of the first one.
    void keep(const xcb_generic_event_t* ev)
    {
        xcb_window_t about = 0;
        switch (ev->response_type & ~0x80) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(ev);
            if (p->window != root_) {
                if (!cache_.count(p->window))
                    return;
                // A window's other properties (the window manager's own among them) and, while
                // no card shows titles, its title wake nothing: a window renaming itself is free.
                const unsigned f = fieldOf(p->atom);
                if (!f)
                    return;
                if ((f == FNetName || f == FName) && !followTitles_) {
                    staleTitles_[p->window] |= f;
                    return;
                }
            }
            about = root_;
            break;
        }
        case XCB_CREATE_NOTIFY:
            about = reinterpret_cast<const xcb_create_notify_event_t*>(ev)->parent;
            break;
        case XCB_DESTROY_NOTIFY:
            about = reinterpret_cast<const xcb_destroy_notify_event_t*>(ev)->event;
            break;
        case XCB_REPARENT_NOTIFY:
            about = reinterpret_cast<const xcb_reparent_notify_event_t*>(ev)->event;
            break;
        case XCB_CONFIGURE_NOTIFY:
            about = reinterpret_cast<const xcb_configure_notify_event_t*>(ev)->event;
            break;
        case XCB_MAP_NOTIFY:
            about = reinterpret_cast<const xcb_map_notify_event_t*>(ev)->event;
            break;
        case XCB_UNMAP_NOTIFY:
            about = reinterpret_cast<const xcb_unmap_notify_event_t*>(ev)->event;
            break;
        case XCB_FOCUS_IN: {
            // Without a window manager the focus says which window is active.
            const auto* f = reinterpret_cast<const xcb_focus_in_event_t*>(ev);
            if (managed_ || !cache_.count(f->event))
                return;
            about = root_;
            break;
        }
        default:
            return;
        }
        // Structure events of Qt's own windows reach it directly; the reader follows the root's.
        if (about != root_)
            return;
        RawEvent raw;
        std::memcpy(raw.data(), ev, raw.size());
        inbox_.push_back(raw);
        if (inbox_.size() == 1 && arrived_)
            arrived_();
    }

    void takeNoticesFrom(std::shared_ptr<x11::WorkerConnection> notices)
    {
        context_ = std::make_unique<QObject>();
        attachNotices(std::move(notices));
        if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance())
            QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, context_.get(), [this] { catchUp(); });
        // A loop that nothing else wakes still hears of them within a second.
        auto* floor = new QTimer(context_.get());
        floor->setTimerType(Qt::VeryCoarseTimer);
        QObject::connect(floor, &QTimer::timeout, context_.get(), [this] { catchUp(); });
        floor->start(1000);
    }

    void attachNotices(std::shared_ptr<x11::WorkerConnection> notices)
    {
        notices_ = std::move(notices);
        n_ = notices_ ? notices_->connection() : nullptr;
        if (notices_)
            notices_->follow(this, [this](const xcb_generic_event_t* ev) { park(ev); });
        delete std::exchange(noticesNotifier_, nullptr);
        watchNotices();
    }

    // While a card shows titles its window's changes are read as they come, not at the next sleep.
    void watchNotices()
    {
        if (followTitles_ && n_ && !noticesNotifier_) {
            noticesNotifier_ = new QSocketNotifier(xcb_get_file_descriptor(n_), QSocketNotifier::Read, context_.get());
            QObject::connect(noticesNotifier_, &QSocketNotifier::activated, context_.get(), [this] { catchUp(); });
        } else if (!followTitles_ && noticesNotifier_) {
            delete std::exchange(noticesNotifier_, nullptr);
        }
    }

    // The notices connection broke while the display lives on: the client windows are asked for
    // their changes again on a new one (or Qt's, failing that) and read again in full, since what
    // changed meanwhile is unknown.
    void renewNotices()
    {
        notices_->unfollow(this);
        attachNotices(x11::WorkerConnection::get());
        std::vector<xcb_window_t> all;
        for (const auto& [w, e] : cache_) {
            all.push_back(w);
            pending_[w] = FAll;
        }
        askForChanges(all);
        if (arrived_)
            arrived_();
    }

    // Asked for before their properties are read, so that no change falls between the two.
    void askForChanges(const std::vector<xcb_window_t>& windows)
    {
        // Without a window manager no property says where the keyboard went: its focus does.
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | (managed_ ? 0u : uint32_t(XCB_EVENT_MASK_FOCUS_CHANGE));
        bool asked = false;
        for (xcb_window_t w : windows) {
            // On Qt's connection its own windows keep Qt's mask, which has property changes.
            if (shared_ && (w & ~ownIdMask_) == ownIdBase_)
                continue;
            xcb_change_window_attributes(n_ ? n_ : c_, w, XCB_CW_EVENT_MASK, &mask);
            asked = true;
        }
        // Asked on the other connection: the server has taken the request before we read.
        if (asked && n_)
            std::free(xcb_get_input_focus_reply(n_, xcb_get_input_focus(n_), nullptr));
    }

    // The notices connection's follower, on whichever thread read the event (the worker's
    // captures and tray reads take events off it too).
    void park(const xcb_generic_event_t* ev)
    {
        const uint8_t type = ev->response_type & ~0x80;
        if (type != XCB_PROPERTY_NOTIFY && type != XCB_FOCUS_IN)
            return;
        RawEvent raw;
        std::memcpy(raw.data(), ev, raw.size());
        bool first = false;
        {
            std::lock_guard lock(parkedMutex_);
            first = parked_.empty();
            parked_.push_back(raw);
        }
        // Read by the worker while a card shows titles: the main thread hears of it now.
        if (first && followingTitles_ && QThread::currentThread() != context_->thread())
            QMetaObject::invokeMethod(
                context_.get(), [this] { catchUp(); }, Qt::QueuedConnection);
    }

    // Main thread: reads what waits on the notices connection and keeps what the reader follows.
    void catchUp()
    {
        if (!notices_)
            return;
        if (xcb_connection_has_error(n_) && !xcb_connection_has_error(c_))
            renewNotices();
        while (xcb_generic_event_t* ev = n_ ? xcb_poll_for_event(n_) : nullptr) {
            notices_->route(ev);
            std::free(ev);
        }
        std::vector<RawEvent> parked;
        {
            std::lock_guard lock(parkedMutex_);
            parked.swap(parked_);
        }
        for (const RawEvent& raw : parked)
            keep(reinterpret_cast<const xcb_generic_event_t*>(raw.data()));
    }

    bool shown(const Entry& e) const { return managed_ || (e.viewable && !e.overrideRedirect && !e.inputOnly); }

    void take(xcb_generic_event_t* ev)
    {
        switch (ev->response_type & ~0x80) {
        case XCB_PROPERTY_NOTIFY: {
            auto* p = reinterpret_cast<xcb_property_notify_event_t*>(ev);
            if (p->window == root_) {
                if (p->atom == atoms_[ClientListStacking] || p->atom == atoms_[ClientList])
                    listDirty_ = true;
                else if (p->atom == atoms_[ActiveWindow])
                    activeDirty_ = true;
                else if (p->atom == atoms_[CurrentDesktop])
                    desktopDirty_ = true;
            } else if (const unsigned f = fieldOf(p->atom); f && cache_.count(p->window)) {
                // Titles change often (a clock, a terminal) and decide nothing: read when asked for.
                if ((f == FNetName || f == FName) && !followTitles_)
                    staleTitles_[p->window] |= f;
                else
                    pending_[p->window] |= f;
            }
            break;
        }
        case XCB_FOCUS_IN:
            if (!managed_)
                activeDirty_ = true;
            break;
        case XCB_CREATE_NOTIFY:
        case XCB_DESTROY_NOTIFY:
        case XCB_REPARENT_NOTIFY:
        case XCB_CONFIGURE_NOTIFY:
        case XCB_MAP_NOTIFY:
        case XCB_UNMAP_NOTIFY:
            // Under a window manager these are its frames: the client list says what changed.
            if (!managed_) {
                listDirty_ = true;
                activeDirty_ = true;
                const uint8_t type = ev->response_type & ~0x80;
                if (type == XCB_MAP_NOTIFY || type == XCB_UNMAP_NOTIFY) {
                    const xcb_window_t w = type == XCB_MAP_NOTIFY
                        ? reinterpret_cast<xcb_map_notify_event_t*>(ev)->window
                        : reinterpret_cast<xcb_unmap_notify_event_t*>(ev)->window;
                    if (cache_.count(w))
                        pending_[w] |= FAttributes;
                }
            }
            break;
        default:
            break;
        }
    }

    // The client list bottom to top; a window manager's, or else the root's children.
    std::vector<xcb_window_t> readList()
    {
        for (Atom list : {ClientListStacking, ClientList}) {
            Owned<xcb_get_property_reply_t> r(xcb_get_property_reply(
                c_, xcb_get_property(c_, 0, root_, atoms_[list], XCB_ATOM_WINDOW, 0, 1 << 16), nullptr));
            if (r && r->format == 32 && r->type == XCB_ATOM_WINDOW) {
                managed_ = true;
                const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(r.get()));
                return std::vector<xcb_window_t>(ids, ids + xcb_get_property_value_length(r.get()) / 4);
            }
        }
        managed_ = false;
        Owned<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr));
        if (!tree)
            return {};
        const xcb_window_t* kids = xcb_query_tree_children(tree.get());
        return std::vector<xcb_window_t>(kids, kids + xcb_query_tree_children_length(tree.get()));
    }

    void refresh()
    {
        if (listDirty_) {
            listDirty_ = false;
            const bool wasManaged = managed_;
            std::vector<xcb_window_t> list = readList();
            if (wasManaged != managed_)
                activeDirty_ = true;
            const std::unordered_set<xcb_window_t> now(list.begin(), list.end());
            for (auto it = cache_.begin(); it != cache_.end();)
                it = now.count(it->first) ? std::next(it) : cache_.erase(it);
            std::vector<xcb_window_t> fresh;
            for (xcb_window_t w : list) {
                if (cache_.count(w))
                    continue;
                fresh.push_back(w);
                Entry e;
                e.window.window = w;
                cache_.emplace(w, std::move(e));
                pending_[w] = FAll;
            }
            askForChanges(fresh);
            if (list != order_) {
                order_ = std::move(list);
                changes_.list = true;
            }
        }
        readPending();
        if (activeDirty_) {
            activeDirty_ = false;
            const uint32_t before = active_;
            active_ = readActive();
            changes_.active = changes_.active || before != active_;
        }
        if (desktopDirty_) {
            desktopDirty_ = false;
            Owned<xcb_get_property_reply_t> r(xcb_get_property_reply(
                c_, xcb_get_property(c_, 0, root_, atoms_[CurrentDesktop], XCB_ATOM_CARDINAL, 0, 1), nullptr));
            const uint32_t before = desktop_;
            desktop_ = cardinal(r.get());
            changes_.desktop = changes_.desktop || before != desktop_;
        }
        if (changes_.list || changes_.state)
            viewDirty_ = true;
    }

    xcb_get_property_cookie_t ask(xcb_window_t w, xcb_atom_t property, uint32_t longs = 4096)
    {
        return xcb_get_property(c_, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, longs);
    }

    // Every waiting property of every changed window is asked for before any reply is read.
    void readPending()
    {
        if (pending_.empty())
            return;
        struct Sent {
            xcb_window_t window;
            unsigned field;
            unsigned sequence;
            bool attributes;
        };
        std::vector<Sent> sent;
        for (const auto& [w, fields] : pending_) {
            for (unsigned f = 1; f < FAll; f <<= 1) {
                if (!(fields & f))
                    continue;
                if (f == FAttributes) {
                    if (!managed_)
                        sent.push_back({w, f, xcb_get_window_attributes(c_, w).sequence, true});
                    continue;
                }
                const xcb_atom_t property = f == FClass ? xcb_atom_t(XCB_ATOM_WM_CLASS)
                    : f == FPid                         ? atoms_[Pid]
                    : f == FMachine                     ? xcb_atom_t(XCB_ATOM_WM_CLIENT_MACHINE)
                    : f == FCommand                     ? xcb_atom_t(XCB_ATOM_WM_COMMAND)
                    : f == FGtkId                       ? atoms_[GtkApplicationId]
                    : f == FKdeFile                     ? atoms_[KdeDesktopFile]
                    : f == FType                        ? atoms_[WindowType]
                    : f == FState                       ? atoms_[State]
                    : f == FTransient                   ? xcb_atom_t(XCB_ATOM_WM_TRANSIENT_FOR)
                    : f == FNetName                     ? atoms_[NetName]
                    : f == FDesktop                     ? atoms_[WmDesktop]
                    : f == FHints                       ? xcb_atom_t(XCB_ATOM_WM_HINTS)
                                                        : xcb_atom_t(XCB_ATOM_WM_NAME);
                sent.push_back({w, f, ask(w, property).sequence, false});
            }
        }
        pending_.clear();
        std::unordered_set<xcb_window_t> gone;
        std::unordered_set<xcb_window_t> identityChanged;
        for (const Sent& s : sent) {
            xcb_generic_error_t* error = nullptr;
            void* reply = nullptr;
            if (s.attributes) {
                xcb_get_window_attributes_cookie_t cookie {s.sequence};
                reply = xcb_get_window_attributes_reply(c_, cookie, &error);
            } else {
                xcb_get_property_cookie_t cookie {s.sequence};
                reply = xcb_get_property_reply(c_, cookie, &error);
            }
            Owned<void> owned(reply);
            if (error) {
                std::free(error);
                gone.insert(s.window);
                continue;
            }
            auto it = cache_.find(s.window);
            if (it == cache_.end())
                continue;
            Entry& e = it->second;
            if (s.attributes) {
                auto* a = static_cast<xcb_get_window_attributes_reply_t*>(reply);
                e.viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
                e.overrideRedirect = a && a->override_redirect;
                e.inputOnly = a && a->_class == XCB_WINDOW_CLASS_INPUT_ONLY;
                changes_.list = true;
                continue;
            }
            if (apply(e, s.field, static_cast<xcb_get_property_reply_t*>(reply)))
                identityChanged.insert(s.window);
        }
        for (xcb_window_t w : gone) {
            // Gone between the list and the reading: the next list leaves it out too.
            cache_.erase(w);
            changes_.list = true;
        }
        for (xcb_window_t w : identityChanged)
            if (auto it = cache_.find(w); it != cache_.end()) {
                it->second.window.identityVersion = ++identityVersions_;
                changes_.identity = true;
            }
        viewDirty_ = true;
    }

    // Stores one property's value; true when it changed the window's identity.
    bool apply(Entry& e, unsigned field, const xcb_get_property_reply_t* r)
    {
        ClientWindow& w = e.window;
        const auto set = [](auto& slot, auto value) {
            if (slot == value)
                return false;
            slot = std::move(value);
            return true;
        };
        switch (field) {
        case FClass: {
            const std::vector<std::string> parts = splitNul(rawText(r));
            const auto part = [&](size_t i) {
                return i < parts.size() ? x11::textOf(parts[i], r->type) : std::string();
            };
            const bool a = set(w.identity.instance, part(0));
            const bool b = set(w.identity.windowClass, part(1));
            return a || b;
        }
        case FPid:
            return set(w.pid, int32_t(cardinal(r)));
        case FMachine:
            return set(w.machine, x11::propertyText(r));
        case FCommand:
            return set(w.command, splitNul(rawText(r)));
        case FGtkId:
            return set(w.identity.applicationId, x11::propertyString(r));
        case FKdeFile:
            return set(w.identity.desktopFile, x11::propertyString(r));
        case FType: {
            const std::vector<xcb_atom_t> types = atomList(r);
            e.typed = !types.empty();
            e.typeNormal = std::find(types.begin(), types.end(), atoms_[WindowTypeNormal]) != types.end();
            e.typeDialog = std::find(types.begin(), types.end(), atoms_[WindowTypeDialog]) != types.end();
            break;
        }
        case FState: {
            const std::vector<xcb_atom_t> states = atomList(r);
            changes_.state = set(w.hidden, std::find(states.begin(), states.end(), atoms_[StateHidden]) != states.end())
                || changes_.state;
            e.demandsAttention = std::find(states.begin(), states.end(), atoms_[StateDemandsAttention]) != states.end();
            changes_.state = set(w.attention, e.demandsAttention || e.urgent) || changes_.state;
            return false;
        }
        case FHints: {
            // ICCCM's UrgencyHint, bit 8 of the flags, the first of WM_HINTS' nine longs.
            constexpr uint32_t urgencyHint = 1u << 8;
            e.urgent = r && r->format == 32 && xcb_get_property_value_length(r) >= 4
                && (static_cast<const uint32_t*>(xcb_get_property_value(r))[0] & urgencyHint) != 0;
            changes_.state = set(w.attention, e.demandsAttention || e.urgent) || changes_.state;
            return false;
        }
        case FTransient:
            e.transient = cardinal(r) != 0;
            break;
        case FDesktop:
            // Read when a click activates the application; it changes neither the list nor identity.
            w.desktop = r && r->format == 32 && xcb_get_property_value_length(r) >= 4
                ? std::optional<uint32_t>(cardinal(r))
                : std::nullopt;
            return false;
        case FNetName:
        case FName: {
            (field == FNetName ? e.netName : e.name) = x11::propertyString(r);
            // The matching reads no title: a new one changes what the window shows, not what it is.
            changes_.title = set(w.identity.title, e.netName.empty() ? e.name : e.netName) || changes_.title;
            return false;
        }
        default:
            return false;
        }
        // ICCCM: a window that names no type is a normal window unless it is transient for another.
        const bool normal = e.typed ? e.typeNormal : !e.transient;
        changes_.state = set(w.normal, normal) || changes_.state;
        changes_.state = set(w.dialog, e.typed ? e.typeDialog : e.transient) || changes_.state;
        return false;
    }

    uint32_t readActive()
    {
        if (managed_) {
            Owned<xcb_get_property_reply_t> r(xcb_get_property_reply(
                c_, xcb_get_property(c_, 0, root_, atoms_[ActiveWindow], XCB_ATOM_WINDOW, 0, 1), nullptr));
            if (uint32_t w = cardinal(r.get()))
                return w;
        }
        Owned<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        xcb_window_t w = focus ? focus->focus : 0;
        // The focus may sit in a child window: climb to the top-level one.
        for (int depth = 0; w > 1 && depth < 32 && !cache_.count(w); ++depth) {
            Owned<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr));
            if (!tree || tree->parent == root_ || tree->parent == 0)
                return 0;
            w = tree->parent;
        }
        return cache_.count(w) ? w : 0;
    }

    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    std::array<xcb_atom_t, AtomCount> atoms_ {};
    bool managed_ = false;
    bool listDirty_ = false, activeDirty_ = false, desktopDirty_ = false, viewDirty_ = true;
    std::vector<xcb_window_t> order_;
    std::unordered_map<xcb_window_t, Entry> cache_;
    std::unordered_map<xcb_window_t, unsigned> pending_;
    std::unordered_map<xcb_window_t, unsigned> staleTitles_;
    std::vector<ClientWindow> view_;
    uint32_t active_ = 0;
    uint32_t desktop_ = 0;
    uint64_t identityVersions_ = 0;
    bool waiting_ = false;
    bool followTitles_ = false;
    std::atomic<bool> followingTitles_ {false}; // followTitles_, as the worker's thread reads it
    bool shared_ = false;
    std::shared_ptr<x11::WorkerConnection> notices_;
    xcb_connection_t* n_ = nullptr;
    std::unique_ptr<QObject> context_; // notices' timer, notifier and queued calls; gone before the reader
    QSocketNotifier* noticesNotifier_ = nullptr;
    std::mutex parkedMutex_;
    std::vector<RawEvent> parked_;
    uint32_t ownIdBase_ = 0, ownIdMask_ = 0;
    std::vector<RawEvent> inbox_;
    std::function<void()> arrived_;
    WindowChanges changes_;
};

} // namespace

std::unique_ptr<ClientWindows> makeX11ClientWindows(const char* display)
{
    // On $DISPLAY under Qt's X11 platform, Qt's connection serves: one connection fewer.
    xcb_connection_t* qt = nullptr;
    if (!display && qGuiApp && QGuiApplication::platformName() == QStringLiteral("xcb"))
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            qt = x11->connection();
    return std::make_unique<X11ClientWindows>(display, qt, qt ? x11::WorkerConnection::get() : nullptr);
}

} // namespace tabulo
