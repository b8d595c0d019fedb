// StatusNotifierItems for the menu-bar entry scan: from a fake bus and server to each application's value.
#include <stdexcept>

#include <gtest/gtest.h>

#include "native/controller/extras_rules.h"
#include "native/platform/status_notifier_items.h"
#include "support/tray_fakes.h"

namespace tabulo::testing {
namespace {

using State = StatusNotifierRead::State;
using namespace std::chrono_literals;

// Runs StatusNotifierItems against an in-memory bus, from parsing watcher entries to the present,
// absent or unknown value a scan gives an application. FakeSide answers from a FakeBus held by
// reference, so a test changes the bus between calls and later readings see it. The source takes
// its time from the same FakeBus, so a test ages an answer by moving `now` instead of sleeping.
// Tests call the source directly, join it to a FakeTray through combineTrayItems, or give it a
// ManualWorker whose queued readings wait for runAll.
const std::vector<Rect> screens {{0, 0, 1440, 42}};
const PanelWindow topPanel {0, 0, 1440, 24, true};
// Starts at y 876, far below the 42 high band in `screens`, while topPanel ends at 24 and lies
// inside it. The last field marks a dock-type window.
const PanelWindow bottomPanel {0, 876, 1440, 24, true};

// The session bus and the X server as short lists; the clock moves only when the test says, or by
// `cost` for every call (a slow bus).
struct FakeBus {
    bool watcherRuns = true;
    // False while watcherRuns is true means a watcher that is there but gives no list. That is a
    // different case from an answered, empty `registered`, which can count towards absence.
    bool watcherAnswers = true;
    std::vector<std::string> registered;
    std::map<std::string, int32_t> owners; // bus name -> process
    std::vector<std::string> hosts;
    std::map<std::string, std::string> statuses; // "service path" -> Status; missing: no answer
    std::map<int32_t, std::vector<PanelWindow>> windows;
    Deadline now {};
    std::chrono::milliseconds cost {0};
    int watcherReads = 0;

    // Each FakeSide method calls this first, so time passes even for a call that finds nothing.
    // The fakes ignore the deadline they are given; whoever uses them has to compare it with
    // `now`.
    void call() { now += cost; }
};

class FakeSide final : public StatusNotifierSide {
public:
    explicit FakeSide(FakeBus& bus)
        : bus_(bus)
    {
    }

    Watcher watcher(Deadline) override
    {
        bus_.call();
        // Counted whether or not a watcher runs or answers, so tests can tell a fresh reading from
        // a remembered one.
        ++bus_.watcherReads;
        Watcher w;
        w.runs = bus_.watcherRuns;
        if (w.runs && bus_.watcherAnswers)
            w.registered = bus_.registered;
        return w;
    }
    std::optional<std::vector<std::string>> hostNames(Deadline) override
    {
        bus_.call();
        return bus_.hosts;
    }
    std::vector<std::optional<int32_t>> processesOf(const std::vector<std::string>& names, Deadline) override
    {
        bus_.call();
        // One entry per name in the order asked, with nullopt for a name nobody owns, so that the
        // caller can match results to names by index.
        std::vector<std::optional<int32_t>> out;
        for (const std::string& name : names) {
            auto it = bus_.owners.find(name);
            out.push_back(it == bus_.owners.end() ? std::nullopt : std::optional<int32_t>(it->second));
        }
        return out;
    }
    std::optional<std::string> status(const std::string& service, const std::string& path, Deadline) override
    {
        bus_.call();
        // The key is the service, one space and the path, the same form busWithItem uses for
        // `statuses`.
        auto it = bus_.statuses.find(service + " " + path);
        return it == bus_.statuses.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    std::optional<std::vector<PanelWindow>> windowsOf(const std::vector<int32_t>& processes, Deadline) override
    {
        bus_.call();
        std::vector<PanelWindow> out;
        // Windows are joined in the order of the processes asked for. A process without windows
        // adds nothing, so the answer is then an empty list and not nullopt.
        for (int32_t p : processes)
            if (auto it = bus_.windows.find(p); it != bus_.windows.end())
                out.insert(out.end(), it->second.begin(), it->second.end());
        return out;
    }

private:
    FakeBus& bus_;
};

// An application (process 10) with one item, Qt's way: a well-known name, the default path; a host
// (process 50) whose panel is `panels`.
FakeBus busWithItem(std::vector<PanelWindow> panels, std::string status = "Active")
{
    FakeBus bus;
    // The watcher's entry joins name and path, `owners` is keyed by the name alone and `statuses`
    // by name, space and path. All three have to agree, or the item loses its process or its
    // status.
    bus.registered = {"org.kde.StatusNotifierItem-10-1/StatusNotifierItem"};
    bus.owners = {{"org.kde.StatusNotifierItem-10-1", 10}, {"org.kde.StatusNotifierHost-50-1", 50}};
    bus.hosts = {"org.kde.StatusNotifierHost-50-1"};
    bus.statuses = {{"org.kde.StatusNotifierItem-10-1 /StatusNotifierItem", status}};
    bus.windows[50] = std::move(panels);
    return bus;
}

std::unique_ptr<StatusNotifierItems> source(FakeBus& bus)
{
    // Both sides and the clock refer to the one `bus`, so calls through either side add to the
    // same counters and time. The bus has to outlive the returned source.
    return std::make_unique<StatusNotifierItems>(std::make_unique<FakeSide>(bus), std::make_unique<FakeSide>(bus),
                                                 [&bus] { return bus.now; });
}

TEST(StatusNotifierItems, WatcherEntriesNameABusNameAndAnOptionalPath)
{
    // The name ends at the first slash, and the path starts with that slash; without one the
    // default path is used. A lone "/" is a path, but an empty segment, a trailing slash or a dot
    // in the path, a space in the name or a missing name rejects the whole entry.
    const struct {
        const char* entry;
        std::optional<ItemService> parsed;
    } cases[] = {
        {"org.kde.StatusNotifierItem-10-1", ItemService {"org.kde.StatusNotifierItem-10-1", "/StatusNotifierItem"}},
        {":1.45/org/ayatana/NotificationItem/nm", ItemService {":1.45", "/org/ayatana/NotificationItem/nm"}},
        {":1.45/", ItemService {":1.45", "/"}},
        {"/StatusNotifierItem", std::nullopt},
        {"", std::nullopt},
        {"name with spaces", std::nullopt},
        {":1.45/a//b", std::nullopt},
        {":1.45/a/b/", std::nullopt},
        {":1.45/a.b", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseItemService(c.entry), c.parsed) << c.entry;
}

TEST(StatusNotifierItems, AnItemStandsAtItsHostsPanelWithItsStatusDecidingHiddenAndPressable)
{
    FakeBus bus = busWithItem({topPanel, {0, 300, 400, 300, false}}); // the host's settings window is no panel
    bus.registered.push_back(":1.7/org/ayatana/NotificationItem/passive");
    bus.registered.push_back(":1.8/StatusNotifierItem"); // nobody owns :1.8 any more
    bus.registered.push_back("/orphan");
    bus.registered.push_back(":1.9/StatusNotifierItem"); // on the bus but not answering
    bus.owners[":1.7"] = 11;
    bus.owners[":1.9"] = 13;
    bus.statuses[":1.7 /org/ayatana/NotificationItem/passive"] = "Passive";
    auto sni = source(bus);

    // Of the five registered entries, three have an owner: processes 10, 11 and 13. Asking for one
    // process returns its own item only, and the two ownerless entries do not spoil the reading.
    const StatusNotifierRead read = sni->items(10, bus.now + 120ms);
    ASSERT_EQ(read.state, State::Read);
    ASSERT_EQ(read.items.size(), 1u);
    const TrayItem& item = read.items.front();
    EXPECT_EQ(item.processIdentifier, 10);
    // An item has no geometry of its own here: it takes the rectangle of the host's dock-type
    // panel, which hostedGeometry records.
    EXPECT_EQ(std::tie(*item.x, *item.y, *item.width, *item.height), std::make_tuple(0.0, 0.0, 1440.0, 24.0));
    EXPECT_TRUE(item.hostedGeometry);
    EXPECT_TRUE(item.pressable);
    EXPECT_FALSE(item.hidden);

    const StatusNotifierRead passive = sni->items(11, bus.now + 120ms);
    ASSERT_EQ(passive.items.size(), 1u);
    EXPECT_TRUE(passive.items[0].hidden);

    // Process 13 owns its name but has no entry in `statuses`, so the item is still listed but
    // cannot be pressed.
    const StatusNotifierRead silent = sni->items(13, bus.now + 120ms);
    ASSERT_EQ(silent.items.size(), 1u);
    EXPECT_FALSE(silent.items[0].pressable);

    // Process 12 owns nothing on the bus. That is a completed reading with no items, not a failed
    // one.
    EXPECT_EQ(sni->items(12, bus.now + 120ms), (StatusNotifierRead {State::Read, {}}));
}

// The whole road: XEmbed tray and watcher behind one interface, read by the scan's own rules.
TEST(StatusNotifierItems, TheScanSeesAnItemPresentOnlyWhenItsHostsPanelIsInTheTopBand)
{
    const struct {
        const char* name;
        FakeBus bus;
        bool xembedTray;
        const char* value;
        bool xembedIconOnTop = false;
    } cases[] = {
        {"panel on the top edge", busWithItem({topPanel}), true, "present"},
        {"panel on the top edge, no XEmbed tray", busWithItem({topPanel}), false, "present"},
        {"panel on the bottom edge", busWithItem({bottomPanel}), true, "unknown"},
        {"a dock-type panel at the bottom outranks a plain window at the top",
         busWithItem({bottomPanel, {0, 0, 300, 24, false}}), true, "unknown"},
        {"a host with no dock-type window: any mapped one", busWithItem({{0, 0, 300, 24, false}}), true, "present"},
        {"no host window to be found", busWithItem({}), true, "unknown"},
        {"the item is passive", busWithItem({topPanel}, "Passive"), true, "unknown"},
        {"no watcher: the XEmbed tray alone decides",
         [] {
             FakeBus b = busWithItem({topPanel});
             b.watcherRuns = false;
             return b;
         }(),
         true, "absent"},
        {"a watcher that does not answer proves no absence",
         [] {
             FakeBus b = busWithItem({topPanel});
             b.watcherAnswers = false;
             return b;
         }(),
         true, "unknown"},
        {"an empty watcher and no XEmbed tray prove nothing",
         [] {
             // The watcher still answers, with an empty list. With no XEmbed tray running either,
             // an icon could be missing merely for want of a place to show it, so the value stays
             // unknown.
             FakeBus b = busWithItem({topPanel});
             b.registered.clear();
             return b;
         }(),
         false, "unknown"},
        {"a watcher slower than the bound",
         [] {
             // Every bus call now moves the clock by 50 ms, so three calls take 150 ms. The
             // answers themselves are right; only the time spent turns "present" into "unknown".
             FakeBus b = busWithItem({topPanel});
             b.cost = 50ms;
             return b;
         }(),
         true, "unknown"},
        {"a watcher that does not answer takes nothing from a tray icon on top",
         [] {
             // No panel and no watcher answer, so the XEmbed icon is the only evidence left and
             // has to be enough for "present".
             FakeBus b = busWithItem({});
             b.watcherAnswers = false;
             return b;
         }(),
         true, "present", true},
    };
    for (const auto& c : cases) {
        // A copy, because the cases are const while the fakes advance the clock and count reads.
        // It is declared before `combined`, so it is destroyed after the sides that refer to it.
        FakeBus bus = c.bus;
        auto tray = std::make_unique<FakeTray>();
        tray->trayRuns = c.xembedTray;
        if (c.xembedIconOnTop)
            tray->icons[10] = {trayIcon(10, 1400, 2)};
        auto combined = combineTrayItems(std::move(tray), source(bus));
        EXPECT_EQ(scanTrayItems({{10, "app"}}, screens, *combined), (Detections {{"app", c.value}})) << c.name;
    }
}

TEST(StatusNotifierItems, AnXEmbedIconAndAnItemOfOneProcessAreReadTogether)
{
    // With the panel at the bottom the item alone would give "unknown", so the "present" at the
    // end can come only from the XEmbed icon.
    FakeBus bus = busWithItem({bottomPanel});
    auto tray = std::make_unique<FakeTray>();
    tray->icons[10] = {trayIcon(10, 1400, 2)};
    auto combined = combineTrayItems(std::move(tray), source(bus));
    const auto items = combined->items(10, 0.12);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 2u);
    // The tray's icon comes first and the notifier item second; the flag tells a position of the
    // icon's own from one borrowed from a host.
    EXPECT_FALSE(items->at(0).hostedGeometry);
    EXPECT_TRUE(items->at(1).hostedGeometry);
    EXPECT_EQ(detectionFor(*items, 10, screens), "present");
}

TEST(StatusNotifierItems, TrustNeedsAWatcherAndALocatableHostPanelAndFollowsThemWithinSeconds)
{
    FakeBus bus = busWithItem({bottomPanel});
    auto tray = std::make_unique<FakeTray>();
    // With the XEmbed tray off, readable() can be true only through the watcher and its host.
    tray->trayRuns = false;
    auto combined = combineTrayItems(std::move(tray), source(bus));
    EXPECT_TRUE(combined->readable()) << "a panel anywhere locates the host";

    bus.windows[50].clear();
    EXPECT_TRUE(combined->readable()) << "asked again only once a scan cycle has passed";
    bus.now += 5000ms;
    EXPECT_FALSE(combined->readable()) << "the host shows no window";

    bus.windows[50] = {topPanel};
    // The panel is back at this point, so the missing watcher is the only reason left for a false
    // answer.
    bus.watcherRuns = false;
    bus.now += 5000ms;
    EXPECT_FALSE(combined->readable()) << "no watcher";
}

// The fake side, whose watcher reading throws while `throwing` is set, as a broken bus library might.
class FlakySide final : public StatusNotifierSide {
public:
    FlakySide(FakeBus& bus, const bool& throwing)
        : side_(bus)
        , throwing_(throwing)
    {
    }
    Watcher watcher(Deadline d) override
    {
        // Thrown before the inner side is asked, so a failed reading neither moves the clock nor
        // adds to watcherReads.
        if (throwing_)
            throw std::runtime_error("bus gone");
        return side_.watcher(d);
    }
    std::optional<std::vector<std::string>> hostNames(Deadline d) override { return side_.hostNames(d); }
    std::vector<std::optional<int32_t>> processesOf(const std::vector<std::string>& names, Deadline d) override
    {
        return side_.processesOf(names, d);
    }
    std::optional<std::string> status(const std::string& s, const std::string& p, Deadline d) override
    {
        return side_.status(s, p, d);
    }
    std::optional<std::vector<PanelWindow>> windowsOf(const std::vector<int32_t>& p, Deadline d) override
    {
        return side_.windowsOf(p, d);
    }

private:
    FakeSide side_;
    // A reference, so the test can switch the failure on and off after the source has taken
    // ownership of this side.
    const bool& throwing_;
};

TEST(StatusNotifierItems, WithARefresherTrustIsReadOnTheWorkerAndTheCallerNeverWaits)
{
    FakeBus bus = busWithItem({bottomPanel});
    auto worker = std::make_shared<ManualWorker>();
    // This test calls only readable(), which reads through the second side, so the first may be
    // null.
    StatusNotifierItems source(
        nullptr, std::make_unique<FakeSide>(bus), [&bus] { return bus.now; }, worker);

    EXPECT_FALSE(source.readable()) << "nothing known before the first reading";
    EXPECT_EQ(bus.watcherReads, 0) << "the caller asked the bus nothing";
    ASSERT_EQ(worker->pending(), 1u);
    EXPECT_FALSE(source.readable());
    EXPECT_EQ(worker->pending(), 1u) << "one reading at a time";
    worker->runAll();
    EXPECT_EQ(bus.watcherReads, 1);
    EXPECT_TRUE(source.readable()) << "the reading's answer";
    EXPECT_EQ(worker->pending(), 0u) << "asked again only once a scan cycle has passed";

    bus.watcherRuns = false;
    bus.now += 5s;
    // This call does two things: it returns the old answer and queues the reading that runAll then
    // carries out. Without it the worker would have nothing to run.
    EXPECT_TRUE(source.readable()) << "the last answer stands while the next reading runs";
    worker->runAll();
    EXPECT_FALSE(source.readable()) << "no watcher";
}

TEST(StatusNotifierItems, AReadingThatThrowsKeepsTheLastAnswerAndTheNextCycleAsksAgain)
{
    FakeBus bus = busWithItem({topPanel});
    bool throwing = false;
    auto worker = std::make_shared<ManualWorker>();
    StatusNotifierItems source(
        nullptr, std::make_unique<FlakySide>(bus, throwing), [&bus] { return bus.now; }, worker);
    // Called only to queue the first reading; its own result is not looked at.
    source.readable();
    worker->runAll();
    ASSERT_TRUE(source.readable());

    throwing = true;
    bus.now += 5s;
    source.readable();
    worker->runAll();
    EXPECT_TRUE(source.readable()) << "the last answer stands";
    EXPECT_EQ(worker->pending(), 0u) << "not asked again within the cycle";

    throwing = false;
    // The remembered answer is true, so a false one afterwards proves that a new reading took
    // place.
    bus.watcherRuns = false;
    bus.now += 5s;
    source.readable();
    ASSERT_EQ(worker->pending(), 1u) << "the next cycle asks again";
    worker->runAll();
    EXPECT_FALSE(source.readable());
}

TEST(StatusNotifierItems, OneScanReadsTheWatcherOnceAndTheNextSeesItsItemGone)
{
    FakeBus bus = busWithItem({topPanel});
    auto tray = std::make_unique<FakeTray>();
    auto combined = combineTrayItems(std::move(tray), source(bus));
    std::vector<ScanCandidate> candidates;
    // Twenty candidates, processes 10 to 29, of which only 10 has an item. A reading per candidate
    // would count 20 instead of 1.
    for (int32_t p = 10; p < 30; ++p)
        candidates.push_back({p, "app" + std::to_string(p)});
    EXPECT_EQ(scanTrayItems(candidates, screens, *combined).at("app10"), "present");
    EXPECT_EQ(bus.watcherReads, 1);

    bus.registered.clear();
    // Moves past the scan cycle, so the second scan asks the watcher again instead of reusing the
    // list that still holds the item.
    bus.now += 5s;
    EXPECT_EQ(scanTrayItems(candidates, screens, *combined).at("app10"), "absent");
    EXPECT_EQ(bus.watcherReads, 2);
}

} // namespace
} // namespace tabulo::testing
