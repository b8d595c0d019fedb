// The shared connection: binds the core globals once, tracks outputs, and reads events when Qt's loop wakes.
#include "native/platform/wayland/wayland_connection.h"

#include <algorithm>
#include <cstring>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <wayland-client.h>

#include "native/platform/wayland/wayland_input.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace tabulo::wayland {
namespace {

// The data pointer in the registry callbacks is the connection itself, handed over with the
// listener in connect(), so these plain C functions can pass each event on to a member.
void registryGlobal(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t version)
{
    static_cast<WaylandConnection*>(data)->announced(name, interface, version);
}

void registryRemove(void* data, wl_registry*, uint32_t name) { static_cast<WaylandConnection*>(data)->withdrawn(name); }

// libwayland keeps the address of a listener table rather than a copy, so the table has to live as
// long as the proxy that uses it.
const wl_registry_listener registryListener {registryGlobal, registryRemove};

// The pong must carry the ping's own serial; a client that does not answer may be treated as hung
// by the compositor.
void wmPing(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }

const xdg_wm_base_listener wmBaseListener {wmPing};

// An output and the connection it reports to.
struct OutputData {
    // Neither pointer owns anything. The Output sits behind a unique_ptr, so its address holds
    // when outputs_ grows. The struct itself is kept as the wl_output's user data and freed from
    // there.
    WaylandConnection* connection;
    Output* output;
};

void outputGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*, const char*,
                    int32_t)
{
    auto* o = static_cast<OutputData*>(data)->output;
    o->x = x;
    o->y = y;
}

void outputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t)
{
    // An output may list several modes; only the one in use gives its size.
    if (!(flags & WL_OUTPUT_MODE_CURRENT))
        return;
    auto* o = static_cast<OutputData*>(data)->output;
    o->pixelWidth = width;
    o->pixelHeight = height;
}

void outputDone(void* data, wl_output*)
{
    auto* d = static_cast<OutputData*>(data);
    // The compositor ends a batch of output events with done, so observers hear once, after
    // position, mode and scale have all been stored.
    d->output->described = true;
    d->connection->outputDescribed();
}

void outputScale(void* data, wl_output*, int32_t factor)
{
    // A factor below 1 becomes 1, so the division in width() and height() keeps its meaning: 3840
    // pixels at scale 2 give a width of 1920.
    static_cast<OutputData*>(data)->output->scale = std::max(1, factor);
}

// This event exists from wl_output version 4 on. Below that the connector stays empty and
// outputNamed() cannot find the output by it.
void outputName(void* data, wl_output*, const char* name) { static_cast<OutputData*>(data)->output->connector = name; }

void outputDescription(void*, wl_output*, const char*) { }

const wl_output_listener outputListener {outputGeometry, outputMode, outputDone,
                                         outputScale,    outputName, outputDescription};

} // namespace

std::shared_ptr<WaylandConnection> WaylandConnection::shared()
{
    // Held weakly: the connection lives as long as something of ours uses it, and a library
    // unloaded with it gone leaves no socket behind.
    static std::weak_ptr<WaylandConnection> current;
    // One failed attempt is remembered for the rest of the process, so later calls return null at
    // once instead of trying the socket again.
    static bool failed = false;
    if (auto live = current.lock())
        return live;
    if (failed)
        return nullptr;
    std::shared_ptr<WaylandConnection> made(new WaylandConnection);
    if (!made->connect()) {
        failed = true;
        return nullptr;
    }
    // Stored only after connect() succeeded, so a half-made connection is never handed out by a
    // later call.
    current = made;
    return made;
}

bool WaylandConnection::connect()
{
    // Null means the display named by WAYLAND_DISPLAY, or the default one when that is unset.
    display_ = wl_display_connect(nullptr);
    if (!display_)
        return false;
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &registryListener, this);
    // Globals, then the outputs' and the seat's first descriptions (their listeners must be
    // there before those arrive: an event without one is dropped).
    if (wl_display_roundtrip(display_) < 0) {
        wl_display_disconnect(display_);
        display_ = nullptr;
        return false;
    }
    // Has to stand between the two roundtrips: its constructor reads the seat, shm and compositor
    // that the first one bound, and its seat listener must be in place before the second one
    // brings the capabilities.
    input_ = WaylandInput::make(*this);
    if (wl_display_roundtrip(display_) < 0) {
        wl_display_disconnect(display_);
        display_ = nullptr;
        return false;
    }
    // Until here announced() and outputDescribed() only record; from now on they also call the
    // observers.
    started_ = true;
    // Without an application object there is no notifier, and nothing here reads the socket by
    // itself; events are then handled inside roundtrip().
    if (QCoreApplication::instance()) {
        notifier_ =
            new QSocketNotifier(wl_display_get_fd(display_), QSocketNotifier::Read, QCoreApplication::instance());
        // The notifier is the context object of both connections, so deleting it also cuts the
        // lambdas that hold this.
        QObject::connect(notifier_, &QSocketNotifier::activated, notifier_, [this] { dispatch(); });
        // Requests made while handling Qt events leave before the loop sleeps.
        if (auto* loop = QAbstractEventDispatcher::instance())
            QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, notifier_, [this] { flush(); });
    }
    return true;
}

WaylandConnection::~WaylandConnection()
{
    // Goes first, so that neither lambda can run on a connection being taken apart. If the
    // application has already deleted it, the QPointer is null and this does nothing.
    delete notifier_;
    if (!display_)
        return;
    // The input's destructor asks the seat for its version and sends release requests, so it needs
    // the seat and the display still alive.
    input_.reset();
    for (auto& o : outputs_) {
        // The user data can only be reached through the proxy, so it is freed before the proxy is
        // destroyed.
        delete static_cast<OutputData*>(wl_output_get_user_data(o->output));
        wl_output_destroy(o->output);
    }
    if (layerShell_)
        zwlr_layer_shell_v1_destroy(layerShell_);
    if (wmBase_)
        xdg_wm_base_destroy(wmBase_);
    if (seat_)
        wl_seat_destroy(seat_);
    if (shm_)
        wl_shm_destroy(shm_);
    if (compositor_)
        wl_compositor_destroy(compositor_);
    wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
}

void WaylandConnection::announced(uint32_t name, const char* interface, uint32_t version)
{
    // Every global is recorded, bound or not, because bind(), versionOf() and the observers work
    // from this list.
    globals_.push_back({name, interface, version});
    const auto is = [&](const wl_interface& i) { return std::strcmp(interface, i.name) == 0; };
    // The first global of each kind wins; a second one is only recorded. Binding above the offered
    // version is a protocol error, hence the min: an offer of 6 is bound at 4, an offer of 3 at 3.
    if (is(wl_compositor_interface) && !compositor_)
        compositor_ = static_cast<wl_compositor*>(
            wl_registry_bind(registry_, name, &wl_compositor_interface, std::min(version, 4u)));
    else if (is(wl_shm_interface) && !shm_)
        shm_ = static_cast<wl_shm*>(wl_registry_bind(registry_, name, &wl_shm_interface, 1));
    else if (is(wl_seat_interface) && !seat_)
        seat_ = static_cast<wl_seat*>(wl_registry_bind(registry_, name, &wl_seat_interface, std::min(version, 5u)));
    else if (is(xdg_wm_base_interface) && !wmBase_) {
        wmBase_ = static_cast<xdg_wm_base*>(wl_registry_bind(registry_, name, &xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(wmBase_, &wmBaseListener, this);
    } else if (is(zwlr_layer_shell_v1_interface) && !layerShell_)
        layerShell_ = static_cast<zwlr_layer_shell_v1*>(
            wl_registry_bind(registry_, name, &zwlr_layer_shell_v1_interface, std::min(version, 4u)));
    else if (is(wl_output_interface)) {
        // Outputs are the exception to the first-one-wins rule: each is bound and kept.
        auto output = std::make_unique<Output>();
        output->global = name;
        output->output =
            static_cast<wl_output*>(wl_registry_bind(registry_, name, &wl_output_interface, std::min(version, 4u)));
        wl_output_add_listener(output->output, &outputListener, new OutputData {this, output.get()});
        outputs_.push_back(std::move(output));
    }
    if (started_)
        for (const auto& [id, observer] : std::vector(globalObservers_))
            observer(globals_.back(), true);
}

void WaylandConnection::withdrawn(uint32_t name)
{
    auto global = std::find_if(globals_.begin(), globals_.end(), [&](const Global& g) { return g.name == name; });
    if (global == globals_.end())
        return;
    // Copied, because erasing invalidates the iterator and the observers still need the entry.
    const Global gone = *global;
    globals_.erase(global);
    auto output = std::find_if(outputs_.begin(), outputs_.end(), [&](const auto& o) { return o->global == name; });
    if (output != outputs_.end()) {
        // The output leaves the list before anyone is notified, so observers reading outputs() see
        // only what remains. Pointers to it from outputNamed() are dead from here on.
        delete static_cast<OutputData*>(wl_output_get_user_data((*output)->output));
        wl_output_destroy((*output)->output);
        outputs_.erase(output);
        notifyOutputs();
    }
    for (const auto& [id, observer] : std::vector(globalObservers_))
        observer(gone, false);
}

void WaylandConnection::outputDescribed()
{
    if (started_)
        notifyOutputs();
}

// Walks a copy of the list, so an observer may add or remove observers while it runs. One removed
// during the pass is still called in that pass.
void WaylandConnection::notifyOutputs()
{
    for (const auto& [id, observer] : std::vector(outputObservers_))
        observer();
}

std::vector<std::string> WaylandConnection::interfaceNames() const
{
    std::vector<std::string> names;
    for (const Global& g : globals_)
        names.push_back(g.interface);
    return names;
}

// The connection keeps no record of the new proxy: the caller owns it and must destroy it before
// the connection goes.
void* WaylandConnection::bind(const wl_interface* interface, uint32_t version) const
{
    for (const Global& g : globals_)
        if (g.interface == interface->name)
            return wl_registry_bind(registry_, g.name, interface, std::min(version, g.version));
    return nullptr;
}

// Real versions start at 1, so 0 means the interface is not offered.
uint32_t WaylandConnection::versionOf(const std::string& interface) const
{
    for (const Global& g : globals_)
        if (g.interface == interface)
            return g.version;
    return 0;
}

const Output* WaylandConnection::outputNamed(const std::string& connector) const
{
    for (const auto& o : outputs_)
        if (o->connector == connector)
            return o.get();
    return nullptr;
}

// Both observer lists draw ids from one counter, so an id is unique across them. The callback does
// not run on registration; outputs already known are read through outputs().
int WaylandConnection::addOutputsObserver(std::function<void()> changed)
{
    outputObservers_.emplace_back(nextObserver_, std::move(changed));
    return nextObserver_++;
}

void WaylandConnection::removeOutputsObserver(int id)
{
    std::erase_if(outputObservers_, [&](const auto& o) { return o.first == id; });
}

int WaylandConnection::addGlobalsObserver(std::function<void(const Global&, bool)> changed)
{
    globalObservers_.emplace_back(nextObserver_, std::move(changed));
    return nextObserver_++;
}

void WaylandConnection::removeGlobalsObserver(int id)
{
    std::erase_if(globalObservers_, [&](const auto& o) { return o.first == id; });
}

void WaylandConnection::dispatch()
{
    if (broken_)
        return;
    // The notifier says there is something to read, so this does not block.
    if (wl_display_dispatch(display_) < 0) {
        // The compositor went away or refused us: stop listening rather than spin on a dead socket.
        broken_ = true;
        if (notifier_)
            notifier_->setEnabled(false);
    }
}

void WaylandConnection::flush()
{
    if (broken_ || !display_)
        return;
    // Events already read into the queue, for instance during a roundtrip, no longer make the
    // socket readable, so the notifier would not wake for them. Listeners and observers may
    // therefore run inside flush().
    wl_display_dispatch_pending(display_);
    wl_display_flush(display_);
}

// Listeners, and through them observers, can run before this returns.
bool WaylandConnection::roundtrip()
{
    if (broken_ || !display_)
        return false;
    return wl_display_roundtrip(display_) >= 0;
}

} // namespace tabulo::wayland
