// The window list a Wayland compositor hands out: wlroots' foreign-toplevel management (sway,
// Hyprland, labwc, Wayfire, river) or KDE Plasma's window management, on a connection of its own.
#include "native/platform/client_windows.h"

#include <map>
#include <memory>
#include <string>

#include <poll.h>

#include <wayland-client.h>

#include "plasma-window-management-client-protocol.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include "native/platform/wayland/plasma_window_events.h"
#include "native/platform/wayland/published_windows.h"
#include "native/platform/wayland/toplevel_list.h"

namespace tabulo {

namespace {

// Versions this reader speaks; a compositor offering less is bound at its own.
constexpr uint32_t wlrVersion = 3;
constexpr uint32_t plasmaVersion = 16;

class WaylandClientWindows;

// Ties one protocol object to its entry in the window list. It is the user data of that object's
// listener, so its address must stay fixed until the window closes.
struct Handle {
    WaylandClientWindows* self = nullptr;
    // The id given out by list_, not the number by which Plasma announces the window.
    uint32_t id = 0;
    // A zwlr_foreign_toplevel_handle_v1 or an org_kde_plasma_window, depending on the manager
    // bound; the code casts it back accordingly.
    void* proxy = nullptr;
    std::string uuid; // Plasma's name of the window, for KWin's screenshot service; may be empty
};

// Owns a connection to the compositor and feeds its window events into list_. The registry
// callback binds one window manager at a time, wlroots' or Plasma's, whichever is announced first.
// Its listeners then write to list_, directly or through plasmaEvents_. Events are handled in the
// constructor's roundtrips, which wait for the compositor, and in drain, which does not. A broken
// connection or a finished manager sets lost_, which is never cleared, so recovering takes a new
// object.
class WaylandClientWindows final : public ClientWindows {
public:
    WaylandClientWindows(const char* name, std::shared_ptr<PublishedWindows> published);
    ~WaylandClientWindows() override;

    // A display that offers neither manager counts as not connected, since it can list no windows.
    bool connected() const override { return display_ && (wlr_ || plasma_) && !lost_; }
    int fileDescriptor() const override { return display_ ? wl_display_get_fd(display_) : -1; }
    WindowChanges drain() override;
    const std::vector<ClientWindow>& windows() override { return list_.windows(); }
    uint32_t activeWindow() const override { return list_.active(); }
    // A constant, because the desktop events read here only serve to tell whether a window is on
    // all desktops.
    uint32_t desktop() const override { return 0; }
    void activate(uint32_t window) override;
    // Plasma and wlroots switch to a window's desktop when it is activated.
    void switchDesktop(uint32_t) override { }

    // Wire callbacks.
    void global(wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    void globalRemoved(uint32_t name);
    void wlrToplevel(zwlr_foreign_toplevel_handle_v1* handle);
    void wlrFinished();
    void plasmaWindow(uint32_t internalId, const char* uuid);
    // Frees `h`, as wlrClosed does, so a listener must not touch its data after the call.
    void plasmaUnmapped(Handle* h);
    void wlrClosed(Handle* h);

    // Public for the listener tables below, which are not members. It stands before plasmaEvents_,
    // which keeps a reference to it.
    ToplevelList list_;
    PlasmaWindowEvents plasmaEvents_ {list_};
    // The version bound for Plasma's manager, 0 while there is none. It decides which announcement
    // counts and how a window's proxy is destroyed.
    uint32_t plasmaBound_ = 0;

private:
    // Blocks until the compositor has handled all requests sent so far, running callbacks
    // meanwhile; the constructor is its only caller.
    void roundtrip();
    void publish();

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    // The first seat announced; wlroots' activate request has to name one.
    wl_seat* seat_ = nullptr;
    zwlr_foreign_toplevel_manager_v1* wlr_ = nullptr;
    uint32_t wlrName_ = 0;
    org_kde_plasma_window_management* plasma_ = nullptr;
    uint32_t plasmaName_ = 0;
    std::map<uint32_t, wl_output*> outputs_; // by global name
    // Owns the listeners' user data, so an entry must stay as long as its proxy can deliver
    // events.
    std::map<uint32_t, std::unique_ptr<Handle>> handles_; // by window id
    bool lost_ = false;
    std::shared_ptr<PublishedWindows> published_; // for the window server; may be null
};

// wlroots' handles: state arrives in pieces and counts at `done`.
const zwlr_foreign_toplevel_handle_v1_listener wlrHandleListener = {
    .title =
        [](void* data, zwlr_foreign_toplevel_handle_v1*, const char* title) {
            // The text belongs to libwayland and lasts only for the callback; the conversion to
            // std::string makes a copy.
            static_cast<Handle*>(data)->self->list_.setTitle(static_cast<Handle*>(data)->id, title ? title : "");
        },
    .app_id =
        [](void* data, zwlr_foreign_toplevel_handle_v1*, const char* appId) {
            static_cast<Handle*>(data)->self->list_.setAppId(static_cast<Handle*>(data)->id, appId ? appId : "");
        },
    .output_enter =
        [](void* data, zwlr_foreign_toplevel_handle_v1*, wl_output* output) {
            auto* h = static_cast<Handle*>(data);
            // The address serves only to tell outputs apart and is never followed; globalRemoved
            // takes it out of the list before the proxy is destroyed.
            h->self->list_.enterOutput(h->id, reinterpret_cast<uintptr_t>(output));
        },
    .output_leave =
        [](void* data, zwlr_foreign_toplevel_handle_v1*, wl_output* output) {
            auto* h = static_cast<Handle*>(data);
            h->self->list_.leaveOutput(h->id, reinterpret_cast<uintptr_t>(output));
        },
    .state =
        [](void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
            auto* h = static_cast<Handle*>(data);
            // Each event carries the full set of states, so this starts with all of them off:
            // after `activated`, an array holding only `minimized` gives minimised true and
            // activated false.
            ToplevelList::State state;
            const auto* values = static_cast<const uint32_t*>(states->data);
            // The size is in bytes: 8 bytes hold two states.
            for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i) {
                if (values[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED)
                    state.minimised = true;
                else if (values[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED)
                    state.activated = true;
            }
            // This protocol has no states for attention, task bars or desktops, so those three
            // stay false.
            h->self->list_.setState(h->id, state);
        },
    .done =
        [](void* data, zwlr_foreign_toplevel_handle_v1*) {
            auto* h = static_cast<Handle*>(data);
            h->self->list_.commit(h->id);
        },
    .closed =
        [](void* data, zwlr_foreign_toplevel_handle_v1*) {
            static_cast<Handle*>(data)->self->wlrClosed(static_cast<Handle*>(data));
        },
    .parent =
        [](void* data, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1* parent) {
            auto* h = static_cast<Handle*>(data);
            // The parent's user data is the Handle that wlrToplevel attached to it, which turns
            // the proxy into an id of the list.
            auto* p = parent ? static_cast<Handle*>(zwlr_foreign_toplevel_handle_v1_get_user_data(parent)) : nullptr;
            h->self->list_.setParent(h->id, p ? p->id : 0);
        },
};

const zwlr_foreign_toplevel_manager_v1_listener wlrManagerListener = {
    .toplevel =
        [](void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
            static_cast<WaylandClientWindows*>(data)->wlrToplevel(handle);
        },
    .finished = [](void* data,
                   zwlr_foreign_toplevel_manager_v1*) { static_cast<WaylandClientWindows*>(data)->wlrFinished(); },
};

// This and idOf accept only the user data of a Plasma window, which is its Handle; the manager's
// listener carries the WaylandClientWindows instead.
PlasmaWindowEvents& plasmaOf(void* data) { return static_cast<Handle*>(data)->self->plasmaEvents_; }
uint32_t idOf(void* data) { return static_cast<Handle*>(data)->id; }

// Events of no interest still need an empty function, because libwayland aborts the process when
// an event meets a null listener entry.
const org_kde_plasma_window_listener plasmaWindowListener = {
    .title_changed = [](void* data, org_kde_plasma_window*,
                        const char* title) { plasmaOf(data).titleChanged(idOf(data), title); },
    .app_id_changed = [](void* data, org_kde_plasma_window*,
                         const char* appId) { plasmaOf(data).appIdChanged(idOf(data), appId); },
    .state_changed = [](void* data, org_kde_plasma_window*,
                        uint32_t flags) { plasmaOf(data).stateChanged(idOf(data), flags); },
    .virtual_desktop_changed = [](void*, org_kde_plasma_window*, int32_t) {},
    .themed_icon_name_changed = [](void*, org_kde_plasma_window*, const char*) {},
    .unmapped =
        [](void* data, org_kde_plasma_window*) {
            static_cast<Handle*>(data)->self->plasmaUnmapped(static_cast<Handle*>(data));
        },
    .initial_state = [](void* data, org_kde_plasma_window*) { plasmaOf(data).initialState(idOf(data)); },
    .parent_window =
        [](void* data, org_kde_plasma_window*, org_kde_plasma_window* parent) {
            auto* p = parent ? static_cast<Handle*>(org_kde_plasma_window_get_user_data(parent)) : nullptr;
            plasmaOf(data).parentWindow(idOf(data), p ? p->id : 0);
        },
    .geometry = [](void*, org_kde_plasma_window*, int32_t, int32_t, uint32_t, uint32_t) {},
    .icon_changed = [](void*, org_kde_plasma_window*) {},
    .pid_changed = [](void* data, org_kde_plasma_window*, uint32_t pid) { plasmaOf(data).pidChanged(idOf(data), pid); },
    .virtual_desktop_entered = [](void* data, org_kde_plasma_window*,
                                  const char* desktop) { plasmaOf(data).virtualDesktopEntered(idOf(data), desktop); },
    .virtual_desktop_left = [](void* data, org_kde_plasma_window*,
                               const char* desktop) { plasmaOf(data).virtualDesktopLeft(idOf(data), desktop); },
    .application_menu = [](void*, org_kde_plasma_window*, const char*, const char*) {},
    .activity_entered = [](void*, org_kde_plasma_window*, const char*) {},
    .activity_left = [](void*, org_kde_plasma_window*, const char*) {},
    .resource_name_changed = [](void*, org_kde_plasma_window*, const char*) {},
};

// Stacking order events are dropped: the list orders windows by activation alone, for Plasma as
// for wlroots.
const org_kde_plasma_window_management_listener plasmaManagerListener = {
    .show_desktop_changed = [](void*, org_kde_plasma_window_management*, uint32_t) {},
    .window =
        [](void* data, org_kde_plasma_window_management*, uint32_t id) {
            auto* self = static_cast<WaylandClientWindows*>(data);
            // From version 13 the same window comes again with its uuid.
            if (self->plasmaBound_ < ORG_KDE_PLASMA_WINDOW_MANAGEMENT_WINDOW_WITH_UUID_SINCE_VERSION)
                self->plasmaWindow(id, nullptr);
        },
    .stacking_order_changed = [](void*, org_kde_plasma_window_management*, wl_array*) {},
    .stacking_order_uuid_changed = [](void*, org_kde_plasma_window_management*, const char*) {},
    .window_with_uuid = [](void* data, org_kde_plasma_window_management*, uint32_t id,
                           const char* uuid) { static_cast<WaylandClientWindows*>(data)->plasmaWindow(id, uuid); },
};

const wl_registry_listener registryListener = {
    .global =
        [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
            static_cast<WaylandClientWindows*>(data)->global(registry, name, interface, version);
        },
    .global_remove = [](void* data, wl_registry*,
                        uint32_t name) { static_cast<WaylandClientWindows*>(data)->globalRemoved(name); },
};

WaylandClientWindows::WaylandClientWindows(const char* name, std::shared_ptr<PublishedWindows> published)
    : published_(std::move(published))
{
    // A null name makes libwayland choose the display from the environment. On failure display_
    // stays null, connected() is false and drain reports the loss.
    display_ = wl_display_connect(name);
    if (!display_)
        return;
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &registryListener, this);
    roundtrip(); // the globals
    roundtrip(); // the windows there are
    roundtrip(); // Plasma's windows' first state, asked for by the announcements
    // Makes the first windows known to the worker's server without waiting for a drain.
    publish();
}

void WaylandClientWindows::publish()
{
    if (!published_)
        return;
    std::map<uint32_t, std::string> uuids;
    // Windows of wlroots have no uuid, nor do Plasma's when announced by number alone, so those
    // are left out of the map.
    for (const auto& [id, h] : handles_) {
        if (!h->uuid.empty())
            uuids.emplace(id, h->uuid);
    }
    // handles_ may hold windows that are not shown yet; PublishedWindows drops each uuid whose id
    // is not in the list passed with it.
    published_->publish(list_.windows(), uuids);
}

WaylandClientWindows::~WaylandClientWindows()
{
    if (!display_)
        return;
    // Proxies go before the display, whose connection they use. Where the bound Plasma version has
    // no destroy request, only the local proxy is freed and nothing is sent.
    for (auto& [id, h] : handles_) {
        if (wlr_)
            zwlr_foreign_toplevel_handle_v1_destroy(static_cast<zwlr_foreign_toplevel_handle_v1*>(h->proxy));
        else if (plasmaBound_ >= ORG_KDE_PLASMA_WINDOW_DESTROY_SINCE_VERSION)
            org_kde_plasma_window_destroy(static_cast<org_kde_plasma_window*>(h->proxy));
        else
            wl_proxy_destroy(static_cast<wl_proxy*>(h->proxy));
    }
    if (wlr_)
        zwlr_foreign_toplevel_manager_v1_destroy(wlr_);
    if (plasma_)
        org_kde_plasma_window_management_destroy(plasma_);
    for (auto& [n, output] : outputs_)
        wl_output_destroy(output);
    if (seat_)
        wl_seat_destroy(seat_);
    wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
}

void WaylandClientWindows::roundtrip()
{
    if (wl_display_roundtrip(display_) < 0)
        lost_ = true;
}

void WaylandClientWindows::global(wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    // A string_view, so that the comparisons below are of text and not of pointers.
    const std::string_view what(interface);
    // Version 1 is enough, as the seat is only passed along with an activation.
    if (what == wl_seat_interface.name && !seat_) {
        seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (what == wl_output_interface.name) {
        // Bound so that windows say which outputs they are on.
        outputs_[name] = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1));
    } else if (what == zwlr_foreign_toplevel_manager_v1_interface.name && !wlr_ && !plasma_) {
        wlrName_ = name;
        // Binding above the offered version is a protocol error, so the smaller one is taken: an
        // offer of 2 binds 2, an offer of 5 binds 3.
        wlr_ = static_cast<zwlr_foreign_toplevel_manager_v1*>(wl_registry_bind(
            registry, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min(version, wlrVersion)));
        zwlr_foreign_toplevel_manager_v1_add_listener(wlr_, &wlrManagerListener, this);
    } else if (what == org_kde_plasma_window_management_interface.name && !plasma_ && !wlr_) {
        plasmaName_ = name;
        // An offer of 9 binds 9 and windows are then taken by number; an offer of 20 binds 16 and
        // they are taken by uuid.
        plasmaBound_ = std::min(version, plasmaVersion);
        plasma_ = static_cast<org_kde_plasma_window_management*>(
            wl_registry_bind(registry, name, &org_kde_plasma_window_management_interface, plasmaBound_));
        org_kde_plasma_window_management_add_listener(plasma_, &plasmaManagerListener, this);
    }
}

void WaylandClientWindows::globalRemoved(uint32_t name)
{
    // Only outputs are looked up: the removal of any other global finds nothing and changes
    // nothing.
    auto it = outputs_.find(name);
    if (it != outputs_.end()) {
        // Done before the proxy is destroyed, because a later output could get the same address
        // and be taken for this one.
        list_.outputGone(reinterpret_cast<uintptr_t>(it->second));
        wl_output_destroy(it->second);
        outputs_.erase(it);
    }
}

void WaylandClientWindows::wlrToplevel(zwlr_foreign_toplevel_handle_v1* handle)
{
    auto h = std::make_unique<Handle>();
    h->self = this;
    h->id = list_.add();
    h->proxy = handle;
    // Attached within the announcing callback, since the window's first events may follow in the
    // same batch.
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &wlrHandleListener, h.get());
    // Moving the unique_ptr leaves the Handle where it is, so the listener's pointer stays valid.
    handles_[h->id] = std::move(h);
}

void WaylandClientWindows::wlrClosed(Handle* h)
{
    // Copied because the erase below frees `h` while it still needs the key.
    const uint32_t id = h->id;
    list_.remove(id);
    zwlr_foreign_toplevel_handle_v1_destroy(static_cast<zwlr_foreign_toplevel_handle_v1*>(h->proxy));
    handles_.erase(id);
}

void WaylandClientWindows::wlrFinished()
{
    // The compositor stopped sending windows: the list stays as it was.
    zwlr_foreign_toplevel_manager_v1_destroy(wlr_);
    wlr_ = nullptr;
    // The next drain reports the loss and activate does nothing from here on; the handles stay
    // until the destructor.
    lost_ = true;
}

void WaylandClientWindows::plasmaWindow(uint32_t internalId, const char* uuid)
{
    // Asking for the window object is what makes Plasma send its first state, ending with
    // `initial_state`.
    org_kde_plasma_window* window = uuid ? org_kde_plasma_window_management_get_window_by_uuid(plasma_, uuid)
                                         : org_kde_plasma_window_management_get_window(plasma_, internalId);
    auto h = std::make_unique<Handle>();
    h->self = this;
    // Goes through plasmaEvents_ and not list_.add(), or there would be no record for the window
    // and its state events would be ignored.
    h->id = plasmaEvents_.announced();
    h->proxy = window;
    if (uuid)
        h->uuid = uuid;
    org_kde_plasma_window_add_listener(window, &plasmaWindowListener, h.get());
    handles_[h->id] = std::move(h);
}

void WaylandClientWindows::plasmaUnmapped(Handle* h)
{
    const uint32_t id = h->id;
    // Drops both the Plasma record and the list entry; afterwards events for this id have no
    // effect.
    plasmaEvents_.unmapped(id);
    auto* window = static_cast<org_kde_plasma_window*>(h->proxy);
    if (plasmaBound_ >= ORG_KDE_PLASMA_WINDOW_DESTROY_SINCE_VERSION)
        org_kde_plasma_window_destroy(window);
    else
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(window));
    handles_.erase(id);
}

WindowChanges WaylandClientWindows::drain()
{
    // Changes gathered before the loss still come out once, and `lost` is set on this and every
    // later call.
    if (!display_ || lost_) {
        WindowChanges gone = list_.take();
        gone.lost = true;
        return gone;
    }
    while (wl_display_prepare_read(display_) != 0) {
        // Events already queued are handled first; a broken connection queues forever.
        if (wl_display_dispatch_pending(display_) < 0) {
            lost_ = true;
            WindowChanges gone = list_.take();
            gone.lost = true;
            return gone;
        }
    }
    // Requests made by callbacks, such as asking for a new Plasma window, wait in a buffer until
    // flushed; their answers come with a later drain.
    wl_display_flush(display_);
    pollfd p {wl_display_get_fd(display_), POLLIN, 0};
    // A timeout of 0 only looks whether data is there, so the caller is never held up.
    if (poll(&p, 1, 0) > 0) {
        // Reading only queues the events; the callbacks run in the dispatch below.
        if (wl_display_read_events(display_) < 0)
            lost_ = true;
    } else {
        // A successful prepare_read must be followed by a read or a cancel, or other readers of
        // the display would wait for this one.
        wl_display_cancel_read(display_);
    }
    if (!lost_ && wl_display_dispatch_pending(display_) < 0)
        lost_ = true;
    // A fatal error stays recorded on the display, whichever call met it.
    if (wl_display_get_error(display_))
        lost_ = true;
    WindowChanges changes = list_.take();
    changes.lost = lost_;
    // Published before returning, so that the worker's server already knows the windows the caller
    // is about to hear of.
    if (changes.any())
        publish();
    return changes;
}

void WaylandClientWindows::activate(uint32_t window)
{
    auto it = handles_.find(window);
    if (!display_ || lost_ || it == handles_.end())
        return;
    if (wlr_) {
        if (!seat_)
            return;
        auto* handle = static_cast<zwlr_foreign_toplevel_handle_v1*>(it->second->proxy);
        // A separate request, as activating says nothing about the minimised state; without a seat
        // neither is sent.
        zwlr_foreign_toplevel_handle_v1_unset_minimized(handle);
        zwlr_foreign_toplevel_handle_v1_activate(handle, seat_);
    } else if (plasma_) {
        // Active and no longer minimised, in one request.
        org_kde_plasma_window_set_state(static_cast<org_kde_plasma_window*>(it->second->proxy),
                                        PlasmaWindowEvents::active | PlasmaWindowEvents::minimized,
                                        PlasmaWindowEvents::active);
    }
    // Sends the requests now and not at the next drain. The list itself changes only when the
    // compositor reports the new state.
    wl_display_flush(display_);
}

} // namespace

std::unique_ptr<ClientWindows> makeWaylandClientWindows(const char* display,
                                                        std::shared_ptr<PublishedWindows> published)
{
    // Never null: a failed connection shows in connected().
    return std::make_unique<WaylandClientWindows>(display, std::move(published));
}

std::unique_ptr<ClientWindows> makeWaylandClientWindows(const char* display)
{
    // With nowhere to publish, publish() returns at once and the windows are seen only through the
    // returned object.
    return makeWaylandClientWindows(display, nullptr);
}

} // namespace tabulo
