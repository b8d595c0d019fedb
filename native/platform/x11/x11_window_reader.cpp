// Reading the X11 server: client windows, their processes and the active window, in batched round trips.
#include "native/platform/x11/x11_window_reader.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>

#include "native/platform/process_table.h"
#include "native/platform/x11/x11_properties.h"

namespace tabulo {

using x11::propertyText;

namespace {

// The scan compares the end pointer with the result, so an empty list simply gives false. The
// reply must still be unwiped when this is called, because the atoms belong to it.
bool hasAtom(const xcb_ewmh_get_atoms_reply_t& atoms, xcb_atom_t atom)
{
    return std::find(atoms.atoms, atoms.atoms + atoms.atoms_len, atom) != atoms.atoms + atoms.atoms_len;
}

} // namespace

// Holds everything tied to one connection. A null c is the state without a display, which the
// public methods test before they touch anything else here.
struct X11WindowReader::X {
    xcb_connection_t* c = nullptr;
    xcb_ewmh_connection_t ewmh {};
    // Guards each use of ewmh: until it is true the atoms in there have no usable values, and
    // there is nothing to wipe.
    bool ewmhReady = false;
    int screen = 0;
    xcb_window_t root = 0;
    // Set afresh by each clients() call and then read by describe() and activate(), so activate()
    // follows what the latest reading found and takes the direct route before the first one.
    bool managed = false; // a window manager publishes the client list
    std::string host;

    ~X()
    {
        // The EWMH data goes first, while the connection it was built on is still open.
        if (ewmhReady)
            xcb_ewmh_connection_wipe(&ewmh);
        if (c)
            xcb_disconnect(c);
    }
};

X11WindowReader::X11WindowReader(const char* display) : x_(std::make_unique<X>())
{
    // Zeroed, with the last byte held back from gethostname, so the name stays terminated even
    // when it is cut short. If the call fails, host stays empty.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0)
        x_->host = host;

    xcb_connection_t* c = xcb_connect(display, &x_->screen);
    // xcb_connect reports failure through the connection's error state rather than a null pointer,
    // and even a failed connection has to be disconnected to release its memory.
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return;
    }
    // From here on the destructor of X closes the connection; the failure path above had to do it
    // by hand.
    x_->c = c;
    xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(c, &x_->ewmh);
    x_->ewmhReady = xcb_ewmh_init_atoms_replies(&x_->ewmh, cookies, nullptr) != 0;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // xcb_connect has stored the display's screen number, and roots can only be reached by
    // stepping. Screen 1 takes one step to the second root; a number past the last screen ends
    // with rem at 0.
    for (int i = 0; i < x_->screen && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        // Replacing X destroys the old one, which wipes the atoms and disconnects. The new one has
        // a null c, so connected() turns false.
        x_.reset(new X);
        return;
    }
    x_->root = it.data->root;
    // Substructure events report children of the root being mapped, unmapped, destroyed or
    // reparented; property events report the lists a window manager keeps on the root. drain()
    // sorts exactly these.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, x_->root, XCB_CW_EVENT_MASK, &mask);
    // Requests wait in a client-side buffer. Unflushed, the event selection might never reach the
    // server while the caller sleeps on the descriptor.
    xcb_flush(c);
}

// Defined here because unique_ptr needs the complete X to delete it, and the header only declares
// it.
X11WindowReader::~X11WindowReader() = default;

bool X11WindowReader::connected() const { return x_->c != nullptr; }

int X11WindowReader::fileDescriptor() const { return x_->c ? xcb_get_file_descriptor(x_->c) : -1; }

X11WindowReader::Events X11WindowReader::drain()
{
    if (!x_->c)
        return Events::None;
    bool relevant = false;
    while (xcb_generic_event_t* ev = xcb_poll_for_event(x_->c)) {
        // The top bit marks events sent by another client and is masked off so both kinds match:
        // 156 becomes 28, a property notice.
        switch (ev->response_type & ~0x80) {
        case XCB_MAP_NOTIFY:
        case XCB_UNMAP_NOTIFY:
        case XCB_DESTROY_NOTIFY:
        case XCB_REPARENT_NOTIFY:
            relevant = true;
            break;
        case XCB_PROPERTY_NOTIFY: {
            auto* p = reinterpret_cast<xcb_property_notify_event_t*>(ev);
            // This break leaves only the switch, so the event is still freed below.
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
    // Polling returns null both when the queue is empty and when the connection broke, so the
    // state is checked after the loop. Lost takes precedence over relevant events already seen.
    if (xcb_connection_has_error(x_->c))
        return Events::Lost;
    return relevant ? Events::Relevant : Events::None;
}

WindowReading X11WindowReader::read()
{
    WindowReading reading;
    if (!x_->c)
        return reading;
    // The order matters: clients() settles managed before describe() uses it, activeProcess()
    // searches the finished list, and eventsArrived() comes last to catch what all the earlier
    // replies brought in.
    reading.windows = describe(clients());
    reading.activeProcess = activeProcess(reading.windows);
    reading.desktop = currentDesktop();
    reading.changedMeanwhile = eventsArrived();
    return reading;
}

// The client windows bottom to top, from the window manager's list or, without one, the root's children.
std::vector<uint32_t> X11WindowReader::clients()
{
    xcb_connection_t* c = x_->c;
    auto& ewmh = x_->ewmh;

    std::vector<xcb_window_t> list;
    x_->managed = false;
    if (x_->ewmhReady) {
        xcb_ewmh_get_windows_reply_t r;
        // The stacking list is preferred because it runs bottom to top; the plain client list is
        // ordered by age instead. An empty list that was answered still counts as managed, so the
        // root's children are not consulted.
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
            // The children lie inside the reply's own memory and must be copied before it is
            // freed. If the query fails, the list stays empty.
            auto* children = xcb_query_tree_children(tree);
            list.assign(children, children + xcb_query_tree_children_length(tree));
            free(tree);
        }
    }
    return list;
}

// Every property of every window is asked for before any reply is read: one round trip, not one per window.
std::vector<ClientWindow> X11WindowReader::describe(const std::vector<uint32_t>& list)
{
    xcb_connection_t* c = x_->c;
    auto& ewmh = x_->ewmh;

    struct Cookies {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_property_cookie_t pid, klass, type, state, transient, command, machine;
    };
    std::vector<Cookies> cookies;
    cookies.reserve(list.size());
    // Eight requests go out per window, so 20 windows put 160 in flight before the first wait. The
    // loop below matches cookies to windows by index, so both loops must walk the list in the same
    // order.
    for (xcb_window_t w : list) {
        Cookies k {};
        k.attributes = xcb_get_window_attributes(c, w);
        // The zero cookie is only a filler: without EWMH the matching reply calls below are
        // skipped too.
        k.pid = x_->ewmhReady ? xcb_ewmh_get_wm_pid(&ewmh, w) : xcb_get_property_cookie_t {0};
        k.klass = xcb_icccm_get_wm_class(c, w);
        k.type = x_->ewmhReady ? xcb_ewmh_get_wm_window_type(&ewmh, w) : xcb_get_property_cookie_t {0};
        k.state = x_->ewmhReady ? xcb_ewmh_get_wm_state(&ewmh, w) : xcb_get_property_cookie_t {0};
        k.transient = xcb_icccm_get_wm_transient_for(c, w);
        // Lengths count units of four bytes, so this reads at most 65536 bytes of command line,
        // and the next request at most 4096 of machine name.
        k.command = xcb_get_property(c, 0, w, XCB_ATOM_WM_COMMAND, XCB_GET_PROPERTY_TYPE_ANY, 0, 16384);
        k.machine = xcb_get_property(c, 0, w, XCB_ATOM_WM_CLIENT_MACHINE, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
        cookies.push_back(k);
    }

    // Filled by the first window that needs it and reused for the rest, so the process table is
    // read at most once per call.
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
        // With a window manager its list decides alone, which keeps minimised windows in. Among
        // bare root children, unmapped windows, override-redirect ones such as menus, and
        // input-only ones are left out.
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
        // A window without this property gives no reply and no error, and stays with empty names.
        // Only an error means that the window has gone.
        if (xcb_icccm_get_wm_class_reply(c, k.klass, &klass, &err)) {
            w.wmInstance = klass.instance_name ? klass.instance_name : "";
            w.wmClass = klass.class_name ? klass.class_name : "";
            xcb_icccm_get_wm_class_reply_wipe(&klass);
        } else if (err) {
            alive = false;
            free(err);
        }

        bool typed = false;
        // Kept apart from typed so that a window naming only a dialog type is not normal, whether
        // or not it is transient.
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

        // Skipping waits until here because all eight replies have now been collected.
        if (!alive || !shown)
            continue;
        // A process id means nothing on another machine.
        const bool local = machine.empty() || machine == x_->host;
        // A missing machine name counts as local here. On host alpha, process id 4200 is kept when
        // the machine is empty or alpha; with beta, pid stays 0.
        if (pid != 0 && local) {
            w.pid = static_cast<int32_t>(pid);
        } else if (pid == 0 && !argv.empty() && machine == x_->host) {
            // Reached only when the window gave no process id, has a command line and names this
            // host; the process is then looked up by that command.
            if (!processes)
                processes = currentUserProcesses();
            w.pid = processForCommand(*processes, argv);
        }
        windows.push_back(std::move(w));
    }
    return windows;
}

int32_t X11WindowReader::activeProcess(const std::vector<ClientWindow>& windows)
{
    xcb_connection_t* c = x_->c;
    auto& ewmh = x_->ewmh;

    int32_t active = 0;
    xcb_window_t activeWindow = 0;
    if (x_->ewmhReady) {
        if (!xcb_ewmh_get_active_window_reply(&ewmh, xcb_ewmh_get_active_window(&ewmh, x_->screen), &activeWindow, nullptr))
            activeWindow = 0;
    }
    // Without an active window from the manager, the input focus stands in for it.
    if (!activeWindow) {
        if (auto* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)) {
            activeWindow = focus->focus;
            free(focus);
        }
        // The focus may sit in a child window: climb to the top-level one.
        for (int depth = 0; activeWindow > 1 && depth < 32; ++depth) {
            // Ids 0 and 1 mean no focus and focus following the pointer, so the climb starts above
            // them. Each step costs a round trip, and 32 bounds them. If the focus is in a
            // grandchild of a listed window, two steps reach it.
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
            // Stopping before the assignment leaves activeWindow on the top-level window instead
            // of the root.
            if (parent == x_->root || parent == 0)
                break;
            activeWindow = parent;
        }
    }
    // An active window that is not in the list, or has no known process, gives 0.
    for (const auto& w : windows)
        if (w.window == activeWindow)
            active = w.pid;
    return active;
}

uint32_t X11WindowReader::currentDesktop()
{
    auto& ewmh = x_->ewmh;
    uint32_t desktop = 0;
    // A failed read gives 0, the same value as the first desktop.
    if (x_->ewmhReady && !xcb_ewmh_get_current_desktop_reply(&ewmh, xcb_ewmh_get_current_desktop(&ewmh, x_->screen), &desktop, nullptr))
        desktop = 0;
    return desktop;
}

// Replies may have brought events along; they were read off the socket already.
bool X11WindowReader::eventsArrived()
{
    xcb_connection_t* c = x_->c;
    bool queued = false;
    // Looks only at events already in memory and never reads the socket. These will not make the
    // descriptor readable again, so the result must reach the caller. The loop continues after a
    // match to free the whole queue.
    while (xcb_generic_event_t* ev = xcb_poll_for_queued_event(c)) {
        const uint8_t type = ev->response_type & ~0x80;
        queued = queued || type == XCB_MAP_NOTIFY || type == XCB_UNMAP_NOTIFY || type == XCB_DESTROY_NOTIFY
            || type == XCB_PROPERTY_NOTIFY || type == XCB_REPARENT_NOTIFY;
        free(ev);
    }
    return queued;
}

void X11WindowReader::activate(uint32_t window)
{
    if (!x_->c)
        return;
    xcb_connection_t* c = x_->c;
    if (x_->managed && x_->ewmhReady) {
        // The source type presents this as a direct user action, as a pager would; the window
        // manager decides what to do with it.
        xcb_ewmh_request_change_active_window(&x_->ewmh, x_->screen, window, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
                                              XCB_CURRENT_TIME, XCB_NONE);
    } else {
        // Without a window manager nobody acts on the request: raise and focus it ourselves.
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        // Should the window later stop being viewable, focus falls back to following the pointer.
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    }
    // No reply is awaited on either route, so without the flush the requests could linger in the
    // buffer.
    xcb_flush(c);
}

} // namespace tabulo
