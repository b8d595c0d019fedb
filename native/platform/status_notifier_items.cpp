// StatusNotifierItems read for the menu-bar entry scan, and their union with the XEmbed tray.
#include "native/platform/status_notifier_items.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace tabulo {
namespace {

// Turns what a StatusNotifierSide reports into tray items for one process and joins them with the
// XEmbed tray's answer. Both readable() and items() go through read(), which gathers the watcher,
// the processes and the host's panel windows into a Snapshot under one deadline. readable() needs
// only the panels; items() needs the entries too and asks each matching item's Status afresh. With
// a refresher the trust reading runs as a job whose completion writes the shared Trust record, so
// readable() answers from an earlier reading. CombinedTrayItems puts both sources behind TrayItems
// under a common deadline.
constexpr auto snapshotLife = std::chrono::seconds(1);
// Trust is asked at every 2-second snapshot but read again only once per 5-second scan cycle:
// each reading costs the session bus a few round trips.
constexpr auto trustLife = std::chrono::milliseconds(4900);
constexpr auto trustBound = std::chrono::milliseconds(120);
constexpr const char* defaultItemPath = "/StatusNotifierItem";

// The colon is admitted because unique bus names such as ":1.52" begin with it. isalnum is
// undefined for negative values, hence the cast.
bool busNameCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == ':';
}

bool pathCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '/'; }

} // namespace

// Splits at the first slash: ":1.52/org/item" gives service ":1.52" and path "/org/item", while
// "org.example.App" gets the default path. An entry that starts with a slash has an empty service
// and is refused.
std::optional<ItemService> parseItemService(const std::string& entry)
{
    const size_t slash = entry.find('/');
    ItemService out {entry.substr(0, slash), slash == std::string::npos ? defaultItemPath : entry.substr(slash)};
    if (out.service.empty() || out.service.size() > 255
        || !std::all_of(out.service.begin(), out.service.end(), busNameCharacter))
        return std::nullopt;
    // A D-Bus object path has no empty element and no trailing slash; the root "/" alone is the
    // exception, hence the size test.
    if (!std::all_of(out.path.begin(), out.path.end(), pathCharacter) || out.path.find("//") != std::string::npos
        || (out.path.size() > 1 && out.path.back() == '/'))
        return std::nullopt;
    return out;
}

// refreshed_ is kept apart because the weak refresher_ cannot later tell "never given" from
// "already gone". Once the refresher is gone, readable() must still stay away from main_, which
// may be null.
StatusNotifierItems::StatusNotifierItems(std::unique_ptr<StatusNotifierSide> main,
                                         std::unique_ptr<StatusNotifierSide> worker, Now now,
                                         std::shared_ptr<Worker> refresher)
    : main_(std::move(main))
    , worker_(std::make_shared<Reader>(Reader {std::move(worker), {}}))
    , now_(std::move(now))
    , refresher_(refresher)
    , refreshed_(refresher != nullptr)
{
}

StatusNotifierItems::Snapshot StatusNotifierItems::read(StatusNotifierSide& side, bool withItems, Deadline deadline,
                                                        const Now& now)
{
    using State = StatusNotifierRead::State;
    Snapshot s;
    // Set before anything is asked, so that a failed reading is cached like a good one; the caller
    // fills in `taken`.
    s.valid = true;
    const StatusNotifierSide::Watcher watcher = side.watcher(deadline);
    if (!watcher.runs)
        return s;
    // The state moves from NoWatcher to Unreadable here and to Read only at the very end, so each
    // early return carries the right one.
    s.state = State::Unreadable;
    if (!watcher.registered)
        return s;

    if (withItems) {
        // The two lists run in parallel: processesOf() answers in the order of the names, so index
        // i pairs an entry with its process.
        std::vector<ItemService> services;
        std::vector<std::string> names;
        for (const std::string& entry : *watcher.registered)
            if (std::optional<ItemService> service = parseItemService(entry)) {
                services.push_back(*service);
                names.push_back(service->service);
            }
        const std::vector<std::optional<int32_t>> processes = side.processesOf(names, deadline);
        // An item whose name nobody owns any more has left the bus, whatever the watcher still lists.
        for (size_t i = 0; i < services.size() && i < processes.size(); ++i)
            if (processes[i] && *processes[i] > 0)
                s.items.push_back({services[i], *processes[i]});
    }

    // The host's panel stands for the place of every item it shows.
    if (std::optional<std::vector<std::string>> hosts = side.hostNames(deadline); hosts && !hosts->empty()) {
        std::vector<int32_t> hostProcesses;
        for (const std::optional<int32_t>& p : side.processesOf(*hosts, deadline))
            if (p && *p > 0)
                hostProcesses.push_back(*p);
        if (!hostProcesses.empty())
            if (std::optional<std::vector<PanelWindow>> windows = side.windowsOf(hostProcesses, deadline)) {
                // One dock window is enough to drop the host's other windows: a panel and a
                // settings dialog leave the panel alone. Without a dock window all of them are
                // kept.
                const bool anyDock =
                    std::any_of(windows->begin(), windows->end(), [](const PanelWindow& w) { return w.dock; });
                for (const PanelWindow& w : *windows)
                    if (w.dock || !anyDock)
                        s.panels.push_back(w);
            }
    }
    // Half an answer is no answer: the rest of the scan must not take it for the whole truth.
    if (now() > deadline)
        return Snapshot {State::Unreadable, {}, {}, {}, true};
    s.state = State::Read;
    return s;
}

bool StatusNotifierItems::trusted(const Snapshot& snapshot)
{
    return snapshot.state == StatusNotifierRead::State::Read && !snapshot.panels.empty();
}

bool StatusNotifierItems::readable()
{
    const Deadline now = now_();
    if (!refreshed_) {
        // The age counts from before the reading began, and a failed answer is held just as long
        // as a good one.
        if (!mainSnapshot_.valid || now - mainSnapshot_.taken > trustLife) {
            mainSnapshot_ = read(*main_, false, now + trustBound, now_);
            mainSnapshot_.taken = now;
        }
        return trusted(mainSnapshot_);
    }
    std::shared_ptr<Worker> refresher = refresher_.lock();
    // At most one job is under way, and jobs start more than 4.9 s apart: asked at 0 s and called
    // every 2 s, the calls at 2 and 4 start nothing and the one at 6 does. If the refresher is
    // gone, the last answer simply stays.
    if (refresher && !trust_->pending && (!trust_->asked || now - *trust_->asked > trustLife)) {
        trust_->pending = true;
        trust_->asked = now;
        std::weak_ptr<Trust> trust = trust_;
        refresher->submit(
            [reader = worker_, clock = now_, trust]() -> Worker::Completion {
                // The bound is counted from when the job runs, so time spent in the queue does not
                // use it up. The snapshot is dropped after the test; the one items() caches is
                // left alone.
                const bool found = trusted(read(*reader->side, false, clock() + trustBound, clock));
                return [trust, found] {
                    if (auto t = trust.lock()) {
                        t->readable = found;
                        t->pending = false;
                    }
                };
            },
            [trust](const std::string&) {
                // The last answer stands; the next cycle asks again.
                if (auto t = trust.lock())
                    t->pending = false;
            });
    }
    return trust_->readable;
}

StatusNotifierRead StatusNotifierItems::items(int32_t processIdentifier, Deadline deadline)
{
    const Deadline now = now_();
    Snapshot& snapshot = worker_->snapshot;
    // A failed reading is kept for the second too, so the processes asked about meanwhile get
    // Unreadable at once instead of each spending its own bound on the same silence.
    if (!snapshot.valid || now - snapshot.taken > snapshotLife) {
        snapshot = read(*worker_->side, true, deadline, now_);
        snapshot.taken = now;
    }
    StatusNotifierRead out;
    out.state = snapshot.state;
    if (out.state != StatusNotifierRead::State::Read)
        return out;
    for (const Item& item : snapshot.items) {
        if (item.process != processIdentifier)
            continue;
        const std::optional<std::string> status =
            worker_->side->status(item.service.service, item.service.path, deadline);
        TrayItem base;
        base.processIdentifier = processIdentifier;
        // An empty optional never equals a string, so an item that does not answer counts as not
        // hidden but also as not pressable.
        base.hidden = status == "Passive";
        base.pressable = status.has_value();
        base.hostedGeometry = true;
        if (snapshot.panels.empty())
            out.items.push_back(base);
        // One item under a host with two panels yields two entries that differ only in geometry.
        for (const PanelWindow& panel : snapshot.panels) {
            TrayItem placed = base;
            placed.x = panel.x;
            placed.y = panel.y;
            placed.width = panel.width;
            placed.height = panel.height;
            out.items.push_back(placed);
        }
    }
    return out;
}

std::optional<std::vector<TrayItem>> combineTrayReads(std::optional<std::vector<TrayItem>> xembed,
                                                      const StatusNotifierRead& statusNotifier)
{
    switch (statusNotifier.state) {
    case StatusNotifierRead::State::NoWatcher:
        return xembed;
    case StatusNotifierRead::State::Unreadable:
        // The watcher may hold an item that is visible: an empty tray proves nothing then.
        if (xembed && xembed->empty())
            return std::nullopt;
        return xembed;
    case StatusNotifierRead::State::Read:
        break;
    }
    // Returning here keeps an unknown XEmbed answer unknown; value_or below would turn it into an
    // empty list, which means "absent".
    if (statusNotifier.items.empty())
        return xembed;
    std::vector<TrayItem> out = xembed.value_or(std::vector<TrayItem> {});
    out.insert(out.end(), statusNotifier.items.begin(), statusNotifier.items.end());
    return out;
}

namespace {

class CombinedTrayItems final : public TrayItems {
public:
    CombinedTrayItems(std::unique_ptr<TrayItems> xembed, std::unique_ptr<StatusNotifierItems> statusNotifier)
        : xembed_(std::move(xembed))
        , statusNotifier_(std::move(statusNotifier))
    {
    }

    // The bus is left alone while the XEmbed tray is readable, because the second test then never
    // runs.
    bool readable() override { return xembed_->readable() || statusNotifier_->readable(); }

    std::optional<std::vector<TrayItem>> items(int32_t processIdentifier, double timeout) override
    {
        // Both sources share the one bound an application may cost.
        const double bound = std::isfinite(timeout) ? std::max(timeout, 0.0) : 0.0;
        // Fixed before the XEmbed read, so what that read uses is taken from the second source: of
        // a 0.5 s bound with 0.3 s spent, 0.2 s remain.
        const Deadline deadline = statusNotifier_->now()
            + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(bound));
        std::optional<std::vector<TrayItem>> xembed = xembed_->items(processIdentifier, bound);
        return combineTrayReads(std::move(xembed), statusNotifier_->items(processIdentifier, deadline));
    }

private:
    std::unique_ptr<TrayItems> xembed_;
    std::unique_ptr<StatusNotifierItems> statusNotifier_;
};

} // namespace

std::unique_ptr<TrayItems> combineTrayItems(std::unique_ptr<TrayItems> xembed,
                                            std::unique_ptr<StatusNotifierItems> statusNotifier)
{
    return std::make_unique<CombinedTrayItems>(std::move(xembed), std::move(statusNotifier));
}

std::unique_ptr<TrayItems> makeTrayItems()
{
    return combineTrayItems(
        makeXEmbedTrayItems(),
        std::make_unique<StatusNotifierItems>(makeStatusNotifierSide(true), makeStatusNotifierSide()));
}

std::unique_ptr<TrayItems> makeTrayItems(std::shared_ptr<Worker> worker)
{
    // A null worker must not reach the call below: without a refresher readable() reads through
    // main_, which is null there.
    if (!worker)
        return makeTrayItems();
    return combineTrayItems(makeXEmbedTrayItems(),
                            std::make_unique<StatusNotifierItems>(nullptr, makeStatusNotifierSide(),
                                                                  std::chrono::steady_clock::now, std::move(worker)));
}

} // namespace tabulo
