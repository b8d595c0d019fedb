// Applications' StatusNotifierItems on the session bus, placed where the panel hosting them sits.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "native/platform/tray_items.h"
#include "native/platform/worker.h"

namespace tabulo {

using Deadline = std::chrono::steady_clock::time_point;

// A mapped top-level window in root coordinates, y downwards.
struct PanelWindow {
    double x = 0, y = 0, width = 0, height = 0;
    bool dock = false; // _NET_WM_WINDOW_TYPE_DOCK
    bool operator==(const PanelWindow&) const = default;
};

// What the StatusNotifierItem source asks of the session bus and the X server. Every call waits at
// most until `deadline`. One side serves one thread.
class StatusNotifierSide {
public:
    virtual ~StatusNotifierSide() = default;

    struct Watcher {
        bool runs = false; // a watcher owns its name on the bus
        std::optional<std::vector<std::string>> registered; // its items; none when it did not answer
    };
    // org.kde.StatusNotifierWatcher and org.freedesktop.StatusNotifierWatcher together.
    virtual Watcher watcher(Deadline deadline) = 0;
    // Bus names of the registered hosts (StatusNotifierHost-<pid>-<n>); none when the bus did not answer.
    virtual std::optional<std::vector<std::string>> hostNames(Deadline deadline) = 0;
    // The process owning each bus name, in order; none for a name nobody owns or that did not answer.
    virtual std::vector<std::optional<int32_t>> processesOf(const std::vector<std::string>& busNames,
                                                            Deadline deadline) = 0;
    // The item's Status property; none when the item does not answer.
    virtual std::optional<std::string> status(const std::string& service, const std::string& path,
                                              Deadline deadline) = 0;
    // Mapped top-level windows of these processes; none when the server could not be read.
    virtual std::optional<std::vector<PanelWindow>> windowsOf(const std::vector<int32_t>& processes,
                                                              Deadline deadline) = 0;
};

// A watcher's entry: a bus name (unique or well-known), optionally followed by the object path.
struct ItemService {
    std::string service;
    std::string path;
    bool operator==(const ItemService&) const = default;
};
// None for an entry that names no bus name, or holds characters no bus name or path has.
std::optional<ItemService> parseItemService(const std::string& entry);

struct StatusNotifierRead {
    enum class State {
        NoWatcher, // nothing to add: the XEmbed tray alone decides
        Unreadable, // a watcher runs but did not answer in time
        Read,
    };
    State state = State::NoWatcher;
    std::vector<TrayItem> items;
    bool operator==(const StatusNotifierRead&) const = default;
};

// The items of one process as the scan reads them: with no geometry of their own, each stands at
// the host's panel (one entry per panel window: dock-type ones, else any mapped one); with no
// panel located, an entry without geometry, which never counts as visible. "Passive" is hidden;
// an item that answers (its Status can be read) can be pressed.
class StatusNotifierItems {
public:
    using Now = std::function<Deadline()>;
    // `worker` serves items() and, given a `refresher`, readable()'s readings too, on the
    // refresher's thread; `main` serves readable() on the calling thread when there is no refresher
    // (it may then be null). Each side connects on first use.
    StatusNotifierItems(std::unique_ptr<StatusNotifierSide> main, std::unique_ptr<StatusNotifierSide> worker,
                        Now now = std::chrono::steady_clock::now, std::shared_ptr<Worker> refresher = {});

    // A watcher runs and a registered host shows a window that can be located. Main thread; asks
    // again at most once a scan cycle. With a refresher it never waits: it answers what the last
    // reading found (no until the first has finished) and starts the next one on the refresher;
    // without one it reads here, never longer than 0.12 s.
    bool readable();

    // Worker thread. The watcher's list, its processes and the host's panel are read once for a
    // whole scan (again after a second); the items' Status is read on every call.
    StatusNotifierRead items(int32_t processIdentifier, Deadline deadline);

    // The clock its deadlines are read on.
    Deadline now() const { return now_(); }

private:
    struct Item {
        ItemService service;
        int32_t process = 0;
    };
    struct Snapshot {
        StatusNotifierRead::State state = StatusNotifierRead::State::NoWatcher;
        std::vector<Item> items;
        std::vector<PanelWindow> panels;
        Deadline taken {};
        bool valid = false;
    };
    // The worker's side with what it read last; used on one thread at a time.
    struct Reader {
        std::unique_ptr<StatusNotifierSide> side;
        Snapshot snapshot;
    };
    // The last trust reading, written on the main thread only.
    struct Trust {
        bool readable = false;
        bool pending = false;
        std::optional<Deadline> asked;
    };
    static Snapshot read(StatusNotifierSide& side, bool withItems, Deadline deadline, const Now& now);
    static bool trusted(const Snapshot& snapshot);

    std::unique_ptr<StatusNotifierSide> main_;
    // Shared with readings still queued on the refresher, which may outlive this object.
    std::shared_ptr<Reader> worker_;
    Now now_;
    // Weak: the refresher's own jobs may hold the last reference to this object.
    std::weak_ptr<Worker> refresher_;
    bool refreshed_ = false;
    Snapshot mainSnapshot_;
    std::shared_ptr<Trust> trust_ = std::make_shared<Trust>();
};

// One process's items from both sources: none (its answer is "unknown") when neither can tell,
// never "absent" on the word of a watcher alone.
std::optional<std::vector<TrayItem>> combineTrayReads(std::optional<std::vector<TrayItem>> xembed,
                                                      const StatusNotifierRead& statusNotifier);

// The XEmbed tray and StatusNotifierItems behind one interface; trusted when either can be read.
std::unique_ptr<TrayItems> combineTrayItems(std::unique_ptr<TrayItems> xembed,
                                            std::unique_ptr<StatusNotifierItems> statusNotifier);

// The session bus ($DBUS_SESSION_BUS_ADDRESS; none set, nothing is read) and this display.
// A following side (for the main thread, whose event loop delivers the bus's signals) hears when a
// watcher's name gains or loses its owner, so that while no watcher runs it asks the bus nothing.
std::unique_ptr<StatusNotifierSide> makeStatusNotifierSide(bool followWatchers = false);

} // namespace tabulo
