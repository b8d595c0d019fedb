// The XEmbed system tray read from the X server: its owner, the icons docked in its windows, their processes.
#include "native/platform/tray_items.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>

#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include "native/platform/process_table.h"
#include "native/platform/x11/x11_properties.h"
#include "native/platform/x11/x11_requests.h"

namespace tabulo {
namespace {

using x11::Clock;
using x11::Owned;
using x11::propertyText;
using x11::Requests;

constexpr uint32_t xembedMapped = 1;
// Trays nest icons a few windows deep (panel, box, socket); deeper is not a tray's doing.
constexpr int deepestIcon = 8;

// One connection to the display with the atoms the tray needs.
class Link {
public:
    // A following link learns of every change of the tray selection's owner from XFixes, so that
    // asking whether a tray runs costs no round trip while nothing changed.
    // A link that follows nothing reads on the worker's shared connection, its events going to
    // whoever follows them there.
    explicit Link(bool follow)
        : follow_(follow)
    {
        int screen = 0;
        if (follow) {
            c_ = xcb_connect(nullptr, &screen);
        } else {
            shared_ = x11::WorkerConnection::get();
            if (!shared_)
                return;
            c_ = shared_->connection();
            screen = shared_->screen();
            events_ = shared_->sink();
        }
        if (xcb_connection_has_error(c_))
            return;
        const xcb_setup_t* setup = xcb_get_setup(c_);
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
        for (int i = 0; i < screen && it.rem; ++i)
            xcb_screen_next(&it);
        if (!it.rem)
            return;
        root_ = it.data->root;
        idMask_ = setup->resource_id_mask;
        traySelection_ = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
        char host[256] = {};
        if (gethostname(host, sizeof host - 1) == 0)
            host_ = host;
    }
    ~Link()
    {
        if (!shared_)
            xcb_disconnect(c_);
    }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    bool usable() const { return c_ && root_ != 0 && !xcb_connection_has_error(c_); }

    // Atoms are asked for once; a server that did not answer in time is asked again next time.
    bool atoms(Clock::time_point deadline)
    {
        if (tray_)
            return true;
        const std::vector<std::string_view> names {traySelection_, "_XEMBED_INFO", "_NET_WM_PID"};
        const auto atoms = shared_ ? shared_->atoms(deadline, names) : x11::internAtoms(c_, deadline, names);
        if (!atoms)
            return false;
        xembedInfo_ = (*atoms)[1];
        netWmPid_ = (*atoms)[2];
        tray_ = (*atoms)[0];
        return true;
    }

    // The window holding the tray selection; none when no tray runs.
    std::optional<xcb_window_t> owner(Requests& r)
    {
        auto reply = r.take<xcb_get_selection_owner_reply_t>(r.add(xcb_get_selection_owner(c_, tray_).sequence));
        if (!reply || reply->owner == XCB_NONE)
            return std::nullopt;
        return reply->owner;
    }

    bool trayRuns(Clock::time_point deadline)
    {
        if (!atoms(deadline))
            return false;
        if (follow_ && !following_)
            following_ = startFollowing(deadline);
        if (following_) {
            // The only events this connection asked for say the owner changed (or a request failed).
            while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
                knownOwner_.reset();
                std::free(event);
            }
            if (knownOwner_)
                return *knownOwner_ != XCB_NONE;
        }
        Requests r(c_, deadline, events_);
        auto reply = r.take<xcb_get_selection_owner_reply_t>(r.add(xcb_get_selection_owner(c_, tray_).sequence));
        if (!reply)
            return false;
        // A change that came in while waiting may be newer than the answer: ask again next time.
        if (following_ && !r.sawEvents())
            knownOwner_ = reply->owner;
        return reply->owner != XCB_NONE;
    }

    std::optional<std::vector<TrayItem>> items(int32_t processIdentifier, Clock::time_point deadline);

private:
    bool startFollowing(Clock::time_point deadline)
    {
        Requests r(c_, deadline, events_);
        static constexpr char name[] = "XFIXES";
        auto extension =
            r.take<xcb_query_extension_reply_t>(r.add(xcb_query_extension(c_, sizeof name - 1, name).sequence));
        if (!extension || !extension->present)
            return false;
        auto version = r.take<xcb_xfixes_query_version_reply_t>(
            r.add(xcb_xfixes_query_version(c_, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION).sequence));
        if (!version || version->major_version < 1)
            return false;
        xcb_xfixes_select_selection_input(c_, root_, tray_,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                              | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                              | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        xcb_flush(c_);
        return true;
    }

    struct Icon {
        xcb_window_t window;
        int32_t pid; // 0 when it cannot be told
    };
    std::optional<std::vector<Icon>> dockedIcons(Requests& r, xcb_window_t owner);
    // The children of each window, in stacking order; windows that vanished give none.
    std::optional<std::vector<std::vector<xcb_window_t>>> children(Requests& r,
                                                                   const std::vector<xcb_window_t>& windows);
    // Every window created by the tray's client that docks another client's window, found from the root.
    std::optional<std::vector<xcb_window_t>> docked(Requests& r, uint32_t trayClient);
    int32_t processOf(const std::string& machine, uint32_t pid, const std::vector<std::string>& command);

    std::shared_ptr<x11::WorkerConnection> shared_;
    x11::EventSink events_;
    xcb_connection_t* c_ = nullptr;
    const bool follow_;
    bool following_ = false;
    std::optional<xcb_window_t> knownOwner_; // as last heard, while following
    xcb_window_t root_ = 0;
    uint32_t idMask_ = 0;
    std::string traySelection_;
    std::string host_;
    xcb_atom_t tray_ = 0, xembedInfo_ = 0, netWmPid_ = 0;
    std::vector<Icon> icons_;
    xcb_window_t iconsOwner_ = 0;
    Clock::time_point iconsRead_;
};

std::optional<std::vector<std::vector<xcb_window_t>>> Link::children(Requests& r,
                                                                     const std::vector<xcb_window_t>& windows)
{
    std::vector<unsigned> sent;
    for (xcb_window_t w : windows)
        sent.push_back(r.add(xcb_query_tree(c_, w).sequence));
    std::vector<std::vector<xcb_window_t>> out;
    for (unsigned s : sent) {
        auto tree = r.take<xcb_query_tree_reply_t>(s);
        if (r.expired())
            return std::nullopt;
        std::vector<xcb_window_t>& list = out.emplace_back();
        if (tree) {
            const xcb_window_t* kids = xcb_query_tree_children(tree.get());
            list.assign(kids, kids + xcb_query_tree_children_length(tree.get()));
        }
    }
    return out;
}

std::optional<std::vector<xcb_window_t>> Link::docked(Requests& r, uint32_t trayClient)
{
    // A client's windows share the bits of their id outside the resource mask: that is how the
    // tray's panel is told apart from the (often invisible) window that holds the selection.
    auto ofTray = [&](xcb_window_t w) { return (w & ~idMask_) == trayClient; };

    auto top = children(r, {root_});
    if (!top)
        return std::nullopt;
    std::vector<xcb_window_t> trayWindows, others;
    for (xcb_window_t w : top->front())
        (ofTray(w) ? trayWindows : others).push_back(w);
    // A panel that a window manager framed sits one level down.
    auto framed = children(r, others);
    if (!framed)
        return std::nullopt;
    for (const auto& list : *framed)
        for (xcb_window_t w : list)
            if (ofTray(w))
                trayWindows.push_back(w);

    std::vector<xcb_window_t> icons;
    for (int depth = 0; depth < deepestIcon && !trayWindows.empty(); ++depth) {
        auto below = children(r, trayWindows);
        if (!below)
            return std::nullopt;
        trayWindows.clear();
        for (const auto& list : *below)
            for (xcb_window_t w : list)
                (ofTray(w) ? trayWindows : icons).push_back(w);
    }
    return icons;
}

int32_t Link::processOf(const std::string& machine, uint32_t pid, const std::vector<std::string>& command)
{
    // A process id means nothing on another machine; an icon without one is matched by its
    // command line, as other windows are, and only when exactly one process fits.
    if (pid != 0 && (machine.empty() || machine == host_))
        return static_cast<int32_t>(pid);
    if (pid == 0 && !command.empty() && machine == host_)
        return processForCommand(currentUserProcesses(), command);
    return 0;
}

std::optional<std::vector<Link::Icon>> Link::dockedIcons(Requests& r, xcb_window_t owner)
{
    const std::optional<std::vector<xcb_window_t>> windows = docked(r, owner & ~idMask_);
    if (!windows)
        return std::nullopt;
    struct Sent {
        unsigned xembed, pid, machine, command;
    };
    std::vector<Sent> sent;
    for (xcb_window_t w : *windows) {
        auto property = [&](xcb_atom_t atom, xcb_atom_t type, uint32_t length) {
            return r.add(xcb_get_property(c_, 0, w, atom, type, 0, length).sequence);
        };
        sent.push_back({property(xembedInfo_, XCB_GET_PROPERTY_TYPE_ANY, 2), property(netWmPid_, XCB_ATOM_CARDINAL, 1),
                        property(XCB_ATOM_WM_CLIENT_MACHINE, XCB_GET_PROPERTY_TYPE_ANY, 256),
                        property(XCB_ATOM_WM_COMMAND, XCB_GET_PROPERTY_TYPE_ANY, 16384)});
    }
    std::vector<Icon> icons;
    for (size_t i = 0; i < sent.size(); ++i) {
        auto xembed = r.take<xcb_get_property_reply_t>(sent[i].xembed);
        auto pid = r.take<xcb_get_property_reply_t>(sent[i].pid);
        auto machine = r.take<xcb_get_property_reply_t>(sent[i].machine);
        auto command = r.take<xcb_get_property_reply_t>(sent[i].command);
        if (r.expired())
            return std::nullopt;
        // Only XEmbed clients are icons; a window that went away meanwhile is simply gone.
        if (!xembed || xembed->type == XCB_NONE)
            continue;
        uint32_t pidValue = 0;
        if (pid && pid->format == 32 && xcb_get_property_value_length(pid.get()) >= 4)
            std::memcpy(&pidValue, xcb_get_property_value(pid.get()), 4);
        icons.push_back(
            {(*windows)[i], processOf(propertyText(machine.get()), pidValue, splitNul(propertyText(command.get())))});
    }
    return icons;
}

std::optional<std::vector<TrayItem>> Link::items(int32_t processIdentifier, Clock::time_point deadline)
{
    if (!atoms(deadline))
        return std::nullopt;
    Requests r(c_, deadline, events_);
    const std::optional<xcb_window_t> owner = this->owner(r);
    if (!owner)
        return std::nullopt;
    // One scan asks for many applications in a row: the tray's icons and their processes are
    // looked up once for all of them. A second is far shorter than the 5 s between scans, so a
    // change is still seen by the next one.
    const Clock::time_point now = Clock::now();
    if (*owner != iconsOwner_ || now - iconsRead_ > std::chrono::seconds(1)) {
        std::optional<std::vector<Icon>> fresh = dockedIcons(r, *owner);
        if (!fresh)
            return std::nullopt;
        icons_ = std::move(*fresh);
        iconsOwner_ = *owner;
        iconsRead_ = now;
    }

    struct Sent {
        xcb_window_t window;
        unsigned attributes, geometry, position, xembed, tree;
    };
    std::vector<Sent> sent;
    for (const Icon& icon : icons_) {
        if (icon.pid != processIdentifier)
            continue;
        const xcb_window_t w = icon.window;
        sent.push_back({w, r.add(xcb_get_window_attributes(c_, w).sequence), r.add(xcb_get_geometry(c_, w).sequence),
                        r.add(xcb_translate_coordinates(c_, w, root_, 0, 0).sequence),
                        r.add(xcb_get_property(c_, 0, w, xembedInfo_, XCB_GET_PROPERTY_TYPE_ANY, 0, 2).sequence),
                        r.add(xcb_query_tree(c_, w).sequence)});
    }

    std::vector<TrayItem> out;
    for (const Sent& s : sent) {
        auto attributes = r.take<xcb_get_window_attributes_reply_t>(s.attributes);
        auto geometry = r.take<xcb_get_geometry_reply_t>(s.geometry);
        auto position = r.take<xcb_translate_coordinates_reply_t>(s.position);
        auto xembed = r.take<xcb_get_property_reply_t>(s.xembed);
        auto tree = r.take<xcb_query_tree_reply_t>(s.tree);
        if (r.expired())
            return std::nullopt;
        // An icon that left the tray since the lookup is no longer one of its icons.
        if (!attributes || !xembed || xembed->type == XCB_NONE || !tree
            || (tree->parent & ~idMask_) != (*owner & ~idMask_))
            continue;
        TrayItem item;
        item.processIdentifier = processIdentifier;
        uint32_t flags = xembedMapped;
        if (xembed->format == 32 && xcb_get_property_value_length(xembed.get()) >= 8)
            flags = static_cast<const uint32_t*>(xcb_get_property_value(xembed.get()))[1];
        item.hidden = attributes->map_state != XCB_MAP_STATE_VIEWABLE || !(flags & xembedMapped);
        item.pressable = (attributes->all_event_masks & XCB_EVENT_MASK_BUTTON_PRESS) != 0;
        if (position) {
            item.x = position->dst_x;
            item.y = position->dst_y;
        }
        if (geometry) {
            item.width = geometry->width;
            item.height = geometry->height;
        }
        out.push_back(item);
    }
    return out;
}

// Waits for one reply on a connection whose events are someone else's to read: only the reply is
// taken, never an event. Null for an error or when the deadline passed.
template <class T>
Owned<T> awaitReply(xcb_connection_t* c, unsigned sequence, Clock::time_point deadline)
{
    xcb_flush(c);
    for (;;) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(c, sequence, &reply, &error)) {
            std::free(error);
            return Owned<T>(static_cast<T*>(reply));
        }
        if (xcb_connection_has_error(c) || Clock::now() >= deadline) {
            xcb_discard_reply(c, sequence);
            return nullptr;
        }
        // Qt's reader thread may be the one reading the socket: look again in a moment.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The tray selection's owner followed on Qt's own connection: XFixes names each new owner, and the
// notices reach us through Qt's event filter, so after the first answer asking costs nothing.
class QtTrayFollower final : private QAbstractNativeEventFilter {
public:
    // None unless Qt runs on X11 ($DISPLAY).
    static std::unique_ptr<QtTrayFollower> make()
    {
        if (!qGuiApp || QGuiApplication::platformName() != QStringLiteral("xcb"))
            return nullptr;
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* c = x11 ? x11->connection() : nullptr;
        if (!c || xcb_connection_has_error(c))
            return nullptr;
        return std::unique_ptr<QtTrayFollower>(new QtTrayFollower(c));
    }
    ~QtTrayFollower() override
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
    }
    QtTrayFollower(const QtTrayFollower&) = delete;
    QtTrayFollower& operator=(const QtTrayFollower&) = delete;

    bool trayRuns(Clock::time_point deadline)
    {
        if (!tray_ && !intern(deadline))
            return false;
        if (!selected_ && !select(deadline))
            return false;
        if (!owner_) {
            // Notices dispatched after this answer are older or newer changes in order: the last one wins.
            auto reply =
                awaitReply<xcb_get_selection_owner_reply_t>(c_, xcb_get_selection_owner(c_, tray_).sequence, deadline);
            if (!reply)
                return false;
            owner_ = reply->owner;
        }
        return *owner_ != XCB_NONE;
    }

private:
    explicit QtTrayFollower(xcb_connection_t* c)
        : c_(c)
    {
        // Qt connects to $DISPLAY; its screen is the number after the display's.
        int screen = 0;
        if (const char* display = std::getenv("DISPLAY"))
            if (const char* colon = std::strrchr(display, ':'))
                if (const char* dot = std::strchr(colon, '.'))
                    screen = std::atoi(dot + 1);
        selection_ = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
        for (int i = 0; i < screen && it.rem; ++i)
            xcb_screen_next(&it);
        root_ = it.rem ? it.data->root : 0;
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    bool intern(Clock::time_point deadline)
    {
        auto reply = awaitReply<xcb_intern_atom_reply_t>(
            c_, xcb_intern_atom(c_, 0, uint16_t(selection_.size()), selection_.data()).sequence, deadline);
        tray_ = reply ? reply->atom : 0;
        return tray_ != 0;
    }

    bool select(Clock::time_point deadline)
    {
        // Qt negotiated XFixes on its connection already; asking again tells us it did.
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c_, &xcb_xfixes_id);
        if (!root_ || !extension || !extension->present)
            return false;
        auto version = awaitReply<xcb_xfixes_query_version_reply_t>(
            c_, xcb_xfixes_query_version(c_, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION).sequence, deadline);
        if (!version || version->major_version < 1)
            return false;
        notify_ = extension->first_event + XCB_XFIXES_SELECTION_NOTIFY;
        xcb_xfixes_select_selection_input(c_, root_, tray_,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                              | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                              | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        xcb_flush(c_);
        // Changes before the selection were not told: the owner is asked for after it.
        owner_.reset();
        selected_ = true;
        return true;
    }

    // Main thread, as readable() is.
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (!selected_ || type != "xcb_generic_event_t")
            return false;
        const auto* ev = static_cast<const xcb_generic_event_t*>(message);
        if ((ev->response_type & 0x7f) != notify_)
            return false;
        const auto* notice = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(ev);
        if (notice->selection != tray_)
            return false;
        // A destroyed owner window or a closed client leaves the selection without an owner.
        owner_ =
            notice->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER ? notice->owner : xcb_window_t(XCB_NONE);
        return false; // Qt's own handling of XFixes (its clipboard) is left as it is
    }

    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
    std::string selection_;
    xcb_atom_t tray_ = 0;
    uint8_t notify_ = 0;
    bool selected_ = false;
    std::optional<xcb_window_t> owner_;
};

// The main thread follows the tray on Qt's connection when Qt runs on X11 (else on a link of its
// own); the worker reads on a link of its own, so its reads never wait behind the main thread's.
class X11TrayItems final : public TrayItems {
public:
    bool readable() override
    {
        // The main thread must not hang on a server that stopped answering.
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(120);
        if (!triedQt_) {
            triedQt_ = true;
            qt_ = QtTrayFollower::make();
        }
        if (qt_)
            return qt_->trayRuns(deadline);
        Link* l = link(main_, true);
        return l && l->trayRuns(deadline);
    }

    std::optional<std::vector<TrayItem>> items(int32_t processIdentifier, double timeout) override
    {
        Link* l = link(worker_, false);
        if (!l)
            return std::nullopt;
        const auto bound = std::chrono::duration<double>(std::isfinite(timeout) ? std::max(timeout, 0.0) : 0.0);
        return l->items(processIdentifier, Clock::now() + std::chrono::duration_cast<Clock::duration>(bound));
    }

private:
    // Connects on first use and again after the server went away.
    static Link* link(std::unique_ptr<Link>& slot, bool follow)
    {
        if (!slot || !slot->usable())
            slot = std::make_unique<Link>(follow);
        return slot->usable() ? slot.get() : nullptr;
    }

    bool triedQt_ = false;
    std::unique_ptr<QtTrayFollower> qt_;
    std::unique_ptr<Link> main_;
    std::unique_ptr<Link> worker_;
};

} // namespace

std::unique_ptr<TrayItems> makeXEmbedTrayItems() { return std::make_unique<X11TrayItems>(); }

} // namespace tabulo
