// Finds a process's top-level windows on the X server: where a panel hosting status items sits.
#include "native/platform/x11/x11_process_windows.h"

#include <algorithm>
#include <cstring>

#include <unistd.h>

#include "native/platform/x11/x11_properties.h"

namespace tabulo::x11 {

// A shared connection is closed by its last holder, so only one opened here is disconnected.
ProcessWindows::~ProcessWindows()
{
    if (c_ && !shared_)
        xcb_disconnect(c_);
}

// Keeps a healthy connection whose root is known; otherwise drops all state tied to the old one
// and starts over. A failure leaves `root_` at 0, so the next call tries again.
bool ProcessWindows::connect()
{
    if (c_ && !xcb_connection_has_error(c_) && root_)
        return true;
    if (c_ && !shared_)
        xcb_disconnect(c_);
    c_ = nullptr;
    shared_.reset();
    root_ = 0;
    // Another server may number its atoms differently; zeroing them makes atoms() ask again.
    pid_ = type_ = dock_ = 0;
    int screen = 0;
    if (onWorker_) {
        shared_ = WorkerConnection::get();
        if (!shared_)
            return false;
        c_ = shared_->connection();
        screen = shared_->screen();
        // The sink points at the object `shared_` holds and passes events read while waiting here
        // to the connection's followers.
        events_ = shared_->sink();
    } else {
        c_ = xcb_connect(nullptr, &screen);
    }
    // xcb_connect gives an object even on failure; it stays in `c_` until the next connect() or
    // the destructor disconnects it.
    if (xcb_connection_has_error(c_))
        return false;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
    for (int i = 0; i < screen && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem)
        return false;
    root_ = it.data->root;
    // The spare last byte stays zero, so a name cut to 255 bytes still ends.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0)
        host_ = host;
    return true;
}

// `dock_` stands for all three atoms, as they are set together or not at all.
bool ProcessWindows::atoms(Clock::time_point deadline)
{
    if (dock_)
        return true;
    const std::vector<std::string_view> names {"_NET_WM_PID", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DOCK"};
    const auto atoms = shared_ ? shared_->atoms(deadline, names) : x11::internAtoms(c_, deadline, names);
    if (!atoms)
        return false;
    pid_ = (*atoms)[0];
    type_ = (*atoms)[1];
    dock_ = (*atoms)[2];
    return true;
}

// Lists the root's children followed by their children, without telling frames from ordinary
// windows; of() sorts them out by process id.
std::optional<std::vector<xcb_window_t>> ProcessWindows::topLevel(Requests& r)
{
    auto tree = r.take<xcb_query_tree_reply_t>(r.add(xcb_query_tree(c_, root_).sequence));
    if (!tree)
        return std::nullopt;
    const xcb_window_t* kids = xcb_query_tree_children(tree.get());
    std::vector<xcb_window_t> out(kids, kids + xcb_query_tree_children_length(tree.get()));
    // A window manager frames the windows it manages: the panel then sits one level down.
    std::vector<unsigned> sent;
    // All queries go out before the first reply is awaited, which costs about one round trip
    // instead of one per window.
    for (xcb_window_t w : out)
        sent.push_back(r.add(xcb_query_tree(c_, w).sequence));
    // `out` grows inside the loop while `sent` covers only the root's children. With 3 of them and
    // 2 inner windows, `out` ends at 5 but the loop stops after 3.
    const size_t tops = out.size();
    for (size_t i = 0; i < tops; ++i) {
        auto framed = r.take<xcb_query_tree_reply_t>(sent[i]);
        if (r.expired())
            return std::nullopt;
        // Null without expiry is an error reply, as for a window closed meanwhile.
        if (!framed)
            continue;
        const xcb_window_t* inner = xcb_query_tree_children(framed.get());
        out.insert(out.end(), inner, inner + xcb_query_tree_children_length(framed.get()));
    }
    return out;
}

// Works in two batches: owner properties for every window, then geometry and type for the matching
// ones only. Running out of time in either gives none, not a partial list.
std::optional<std::vector<PanelWindow>> ProcessWindows::of(const std::vector<int32_t>& processes,
                                                           Clock::time_point deadline)
{
    if (!connect() || !atoms(deadline))
        return std::nullopt;
    Requests r(c_, deadline, events_);
    const std::optional<std::vector<xcb_window_t>> windows = topLevel(r);
    if (!windows)
        return std::nullopt;

    struct Owner {
        unsigned pid, machine;
    };
    std::vector<Owner> owners;
    // Property lengths count 4-byte units: 1 is a single process id, 64 is up to 256 bytes of host
    // name.
    for (xcb_window_t w : *windows)
        owners.push_back(
            {r.add(xcb_get_property(c_, 0, w, pid_, XCB_ATOM_CARDINAL, 0, 1).sequence),
             r.add(xcb_get_property(c_, 0, w, XCB_ATOM_WM_CLIENT_MACHINE, XCB_GET_PROPERTY_TYPE_ANY, 0, 64).sequence)});
    std::vector<xcb_window_t> theirs;
    for (size_t i = 0; i < windows->size(); ++i) {
        auto pid = r.take<xcb_get_property_reply_t>(owners[i].pid);
        auto machine = r.take<xcb_get_property_reply_t>(owners[i].machine);
        if (r.expired())
            return std::nullopt;
        // A window without the property still gets a reply, but with format 0 and no value.
        if (!pid || pid->format != 32 || xcb_get_property_value_length(pid.get()) < 4)
            continue;
        int32_t value = 0;
        std::memcpy(&value, xcb_get_property_value(pid.get()), 4);
        // A process id means nothing on another machine.
        const std::string on = x11::propertyText(machine.get());
        // A window that names no machine is taken as local.
        if ((on.empty() || on == host_) && std::find(processes.begin(), processes.end(), value) != processes.end())
            theirs.push_back((*windows)[i]);
    }

    struct Sent {
        unsigned attributes, geometry, position, type;
    };
    std::vector<Sent> sent;
    // Translating the window's own corner (0, 0) to the root gives its screen position even inside
    // a frame, where its geometry is relative to the frame.
    for (xcb_window_t w : theirs)
        sent.push_back({r.add(xcb_get_window_attributes(c_, w).sequence), r.add(xcb_get_geometry(c_, w).sequence),
                        r.add(xcb_translate_coordinates(c_, w, root_, 0, 0).sequence),
                        r.add(xcb_get_property(c_, 0, w, type_, XCB_ATOM_ATOM, 0, 16).sequence)});
    std::vector<PanelWindow> out;
    for (const Sent& s : sent) {
        auto attributes = r.take<xcb_get_window_attributes_reply_t>(s.attributes);
        auto geometry = r.take<xcb_get_geometry_reply_t>(s.geometry);
        auto position = r.take<xcb_translate_coordinates_reply_t>(s.position);
        auto type = r.take<xcb_get_property_reply_t>(s.type);
        // Checked before the nulls below, since take() also returns null on timeout and the
        // windows would pass for closed ones.
        if (r.expired())
            return std::nullopt;
        // A window that went away meanwhile, or is not shown, places nothing.
        if (!attributes || !geometry || !position || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        if (geometry->width == 0 || geometry->height == 0)
            continue;
        PanelWindow panel {double(position->dst_x), double(position->dst_y), double(geometry->width),
                           double(geometry->height)};
        // The type is optional: without it the window is still reported, just not marked here as a
        // dock.
        if (type && type->format == 32) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(type.get()));
            // The length is in bytes and an atom takes 4, so 8 bytes are 2 atoms; a dock may list
            // its type at any place among them.
            const int count = xcb_get_property_value_length(type.get()) / 4;
            panel.dock = std::find(atoms, atoms + count, dock_) != atoms + count;
        }
        out.push_back(panel);
    }
    return out;
}

} // namespace tabulo::x11
