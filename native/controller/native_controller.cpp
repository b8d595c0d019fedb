// The controller: composes its parts, owns the strip's windows, the preferences it was handed and the event queue.
#include "native/controller/native_controller.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>

#include <unistd.h>

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include "base/i18n.h"
#include "native/controller/capture.h"
#include "native/controller/controller_platform.h"
#include "native/controller/dock_keeper.h"
#include "native/controller/extras_scan.h"
#include "native/controller/hover_cards.h"
#include "native/controller/launching.h"
#include "native/controller/menus.h"
#include "native/controller/qa_preview_window.h"
#include "native/controller/strip_windows.h"
#include "native/dock/applications.h"
#include "native/dock/dock_services.h"
#include "native/model/json_number.h"
#include "native/model/running_match.h"
#include "native/model/visible_entries.h"
#include "native/platform/app_icons.h"
#include "native/platform/appearance.h"
#include "native/platform/status_item.h"
#include "native/preview/screen_capture_access.h"
#include "native/settings/settings_controller.h"
#include "native/strip/brand.h"
#include "native/strip/strip_action_button.h"
#include "native/strip/strip_layout.h"
#include "native/strip/strip_view.h"

namespace tabulo {
namespace {

// Wrong types count as absent.
bool boolean(const nlohmann::json& preferences, const char* key, bool fallback)
{
    // A missing key and a value of another type both end in the fallback, so {"showRunning": 1}
    // reads as the default true and not as a converted number.
    auto it = preferences.find(key);
    return it != preferences.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// Wrong types count as absent; numbers beyond the range land on its nearer end.
std::optional<int64_t> clamped(const nlohmann::json& preferences, const char* key, int64_t low, int64_t high)
{
    // With bounds 2 and 12, a stored 40 comes back as 12. A missing key gives nullopt, which
    // leaves the default to the caller: configure() turns it into 5 for "maxIcons".
    auto it = preferences.find(key);
    return it == preferences.end() ? std::nullopt : clampedInteger(*it, low, high);
}

// Order counts and only ids are compared: A, B against B, A differs, while an entry that kept its
// id but got a new name counts as the same. refreshEntries() uses this to tell whether icons would
// move. Lists of different lengths are never equal.
bool sameIds(const std::vector<AppEntry>& a, const std::vector<AppEntry>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const AppEntry& x, const AppEntry& y) { return x.id == y.id; });
}

// Updates arriving within this many seconds of the first draw together.
constexpr double launcherPushDelay = 0.05;

// The desktop-file id applications name their launcher entry by: the entry's id, or its file's name.
std::string launcherId(const AppEntry& entry)
{
    // An id that already ends in ".desktop" wins over the path. Otherwise a path such as
    // /usr/share/applications/foo.desktop yields "foo.desktop", and an entry with neither keeps
    // its id as it is.
    if (entry.id.ends_with(".desktop") || !entry.path.ends_with(".desktop"))
        return entry.id;
    return std::filesystem::path(entry.path).filename().string();
}

nlohmann::json rectJson(double x, double y, double width, double height)
{
    return {{"x", x}, {"y", y}, {"width", width}, {"height", height}};
}

} // namespace

// Builds the real services in the order they depend on each other. A worker or catalog that the
// caller passes is used as it is, and a null one is made here.
ControllerPlatform ControllerPlatform::system(std::shared_ptr<Worker> worker, std::shared_ptr<AppCatalog> catalog)
{
    ControllerPlatform p;
    // The worker comes first because the catalog and the workspace are made from its raw pointer,
    // and the tray from the shared one.
    p.worker = worker ? std::move(worker) : makeThreadWorker("tabulo-worker");
    p.catalog = catalog ? std::move(catalog) : dock::makeApplicationCatalog(p.worker.get());
    p.workspace = makeWorkspace(p.worker.get(), p.catalog);
    p.screens = makeQtScreens();
    p.scheduler = makeQtScheduler();
    // Trust means the scan has something to read: a tray, or a watcher whose host panel is found.
    std::shared_ptr<TrayItems> tray = makeTrayItems(p.worker);
    // The lambda holds its own share of the tray, so the question can still be asked for as long
    // as the function exists. It must be made before the move below empties the local pointer.
    p.trusted = [tray] { return tray->readable(); };
    p.tray = std::move(tray);
    p.ownProcess = static_cast<int32_t>(getpid());
    p.openDock = dock::openSystemDock;
    QScreen* primary = QGuiApplication::primaryScreen();
    p.windowServer = p.workspace->windowServer();
    // A workspace that brings its own window server takes precedence. The X11 one is the fallback,
    // scaled by the primary screen's pixel ratio, or by 1 when there is no screen.
    if (!p.windowServer)
        p.windowServer = makeX11WindowServer(primary ? primary->devicePixelRatio() : 1);
    p.motion = makeMotionSetting();
    p.launcherEntries = makeLauncherEntrySource();
    return p;
}

// The parts hold the platform by reference: it is replaced by this desktop's when the controller
// starts without one, and they reach the services only when they act.
struct NativeController::Impl final : StripActions {
    explicit Impl(ControllerPlatform p);
    // Observers, the timer and the cards hold callbacks into this object, so they are shut down
    // while every member still exists.
    ~Impl() override { stop(); }

    void emit(const nlohmann::json& event) { events.push_back(event); }
    // A platform without this function counts as not trusted, which is also the answer before
    // start() has filled in the services.
    bool trusted() const { return platform.trusted && platform.trusted(); }

    void start();
    void stop();
    void configure(const nlohmann::json& preferences);
    void desktopChanged(const DesktopChange& change);
    void screensChanged();
    void tick();
    void refreshEntries(bool force);
    // Hands the strip what it shows now; with `force` it lays out and draws whatever changed.
    void pushStrip(bool force);
    // Many updates in a moment draw once.
    void launcherChanged();
    nlohmann::json snapshot() const;
    // The snapshot without "visible" and "running", which grow with the applications.
    nlohmann::json snapshotRest() const;
    // A cache together with the inputs it was made from. The two From members are compared with
    // the current lists to decide whether the JSON can be used again; generation 0 means nothing
    // has been built yet.
    struct SnapshotLists {
        std::vector<AppEntry> visibleFrom;
        std::vector<RunningApp> runningFrom;
        nlohmann::json visible;
        nlohmann::json running;
        uint64_t generation = 0; // changes whenever the two lists do
    };
    // Refills the mutable cache when needed, even though it is const. The returned reference
    // points into that cache, so a later call can change what it shows.
    const SnapshotLists& snapshotLists() const;

    void launchEntry(const AppEntry& entry);
    std::unique_ptr<QMenu> buildContextMenu(const AppEntry& entry);
    std::unique_ptr<QMenu> buildAllMenu();
    void showAllMenu();
    void hoverAt(int64_t index);
    CardSubject describe(const AppEntry& entry);
    std::optional<AppEntry> ownEntry() const;

    // What the strip asks for.
    void launch(const AppEntry& entry) override { launchEntry(entry); }
    void launchNew(const AppEntry& entry) override
    {
        cards.close();
        launcher.launchNew(entry);
    }
    bool acceptsFiles(const AppEntry& entry) override
    {
        return platform.workspace && platform.workspace->takesFiles(entry.path);
    }
    void openFiles(const AppEntry& entry, const std::vector<std::string>& files) override
    {
        cards.close();
        launcher.launchNew(entry, files);
    }
    void beginHover(const AppEntry& entry, const Rect& slot) override { cards.beginHover(entry, slot); }
    void leaveHover() override { cards.leaveHover(); }
    void closeCard() override { cards.close(); }
    void contextMenu(const AppEntry& entry, const QPoint& globalPosition) override;
    void allMenu() override { showAllMenu(); }
    void returnFocus() override
    {
        // Zero stands for nobody to give the keyboard back to. The value is cleared after use, so
        // a second call activates nothing until focusStrip() has recorded another process.
        if (platform.workspace && focusReturn != 0)
            platform.workspace->activate(focusReturn);
        focusReturn = 0;
    }
    void refresh() override { refreshEntries(false); }
    void placeInStatusItem(double length) override { windows.placeInStatusItem(length); }
    void placeInCenterPanel(double width, double height, const Rect& frame, bool visible) override
    {
        windows.placeInCenterPanel(width, height, frame, visible);
    }

    // Declared ahead of the parts because members are constructed in declaration order and the
    // parts are handed a reference to this one. Moving it below them would give them a reference
    // to an object not yet constructed.
    ControllerPlatform platform;
    nlohmann::json events = nlohmann::json::array();
    SettingsController settings;
    bool qaMode = false;
    // Forced by the acceptance run; nullopt follows the system.
    std::optional<bool> appearance;

    // The preferences as last configured.
    std::vector<AppEntry> pinnedEntries;
    int64_t maxIconCount = 5;
    bool showRunning = true;
    bool autoDedup = true;
    bool centeredMode = false;

    // The desktop as last published, and what the strip shows of it.
    DesktopValue desktop = std::make_shared<const DesktopState>();
    // Rebuilt by each refreshEntries() from the published desktop, without terminated
    // applications. The strip's marks, the menus, the cards and the snapshot read this list rather
    // than the desktop's.
    std::vector<RunningApp> running;
    // Zero means that no application is active, so comparisons with a process identifier test for
    // zero first.
    int32_t activeProcess = 0;
    uint64_t refreshes = 0;
    // What the strip shows, which can lag behind the running applications while the pointer rests
    // on it; `pending` is then true.
    std::vector<AppEntry> visibleEntries;
    std::vector<std::string> hidden;
    bool pending = false;
    std::string lastAction;
    // The snapshot's two long lists, made again only when what they show changed.
    mutable SnapshotLists lists;

    Launcher launcher;
    Menus menus;
    HoverCards cards;
    ExtrasScan extras;
    DockKeeper keeper;

    std::unique_ptr<StripView> strip;
    StripWindows windows;
    std::unique_ptr<QaPreviewWindow> qaPreviewWindow;
    std::unique_ptr<ScheduledJob> timer;
    bool observing = false;
    // The application that had the keyboard before the strip took it.
    int32_t focusReturn = 0;
    // Badge values as the launcher entry senders announced them. pushStrip() looks them up by
    // launcherId().
    LauncherEntries launcherValues;
    // Set while a delayed draw is waiting, and so also the sign that a further update needs no
    // draw of its own.
    std::unique_ptr<ScheduledJob> launcherPush;
};

// Only wires the parts together; nothing is shown or observed until start(). The callbacks capture
// this object and read its members when they run, so they test for the strip, which exists only
// between start() and stop().
NativeController::Impl::Impl(ControllerPlatform p)
    : platform(std::move(p))
    , launcher(platform, [this](const nlohmann::json& e) { emit(e); })
    , menus(
          platform, [this](const nlohmann::json& e) { emit(e); }, [this](const AppEntry& entry) { launchEntry(entry); },
          [this] {
              if (strip)
                  strip->resetHover();
          })
    , cards(platform, [this](const nlohmann::json& e) { emit(e); },
            {[this](const AppEntry& entry) { launchEntry(entry); },
             [this](const AppEntry& entry) { return describe(entry); },
             [this] {
                 // An open card shows its windows' titles: they are published as they change.
                 if (platform.workspace)
                     platform.workspace->followTitles(!cards.openID().empty());
                 // Only the tool tip's muting follows: a quiet change for the strip.
                 if (strip) {
                     // Starts from the state the strip already has and changes one field. Building
                     // a full state through pushStrip() would also bring in new marks and icons,
                     // which opening or closing a card does not call for.
                     StripState state = strip->state();
                     state.openCard = cards.openID();
                     strip->setState(std::move(state));
                 }
             },
             [this] { return desktop; }})
    , extras(
          platform,
          [this] {
              // Put together when the callback runs, so the scan works from the lists, the setting
              // and the desktop of that moment and not those of construction.
              return ScanRequest {running, pinnedEntries, autoDedup, desktop};
          },
          [this] { refreshEntries(false); })
    , keeper(platform, [this](const nlohmann::json& e) { emit(e); })
    , windows([this] { showAllMenu(); })
{
}

void NativeController::Impl::start()
{
    // A second start() changes nothing while the windows are open. After stop() has closed them,
    // the controller can be started again with a new strip.
    if (windows.isOpen())
        return;
    settings.setEmit([this](const nlohmann::json& event) { emit(event); });
    // The strip comes before the windows and the cards, since both are given a pointer to it
    // below.
    strip = std::make_unique<StripView>(*this);
    strip->setGeometry(0, 0, 40, 24);
    strip->setAccessibleName(base::qtr(Brand::name.data())
                             + base::qtr(QT_TRANSLATE_NOOP("Tolvane", " 应用栏，滚动查看更多应用")));
    windows.open(strip.get(), appearance);
    cards.setAnchorView(strip.get());
    applyAppearance(strip.get(), appearance);
    // The system services are made on first use, so that a controller can exist before the
    // application object does, and after the status window is up: connecting to the display
    // and the desktop's services is most of what starting costs.
    if (!platform.workspace && !platform.screens && !platform.scheduler) {
        // Any one of the three services being present means the caller supplied a platform, which
        // is then left alone. Otherwise the worker and catalog already given are passed on, and
        // the screen access is copied over by hand because system() does not set it. The result is
        // moved into the same object, so the references the parts hold stay valid.
        ControllerPlatform system = ControllerPlatform::system(platform.worker, platform.catalog);
        system.screenAccess = platform.screenAccess;
        platform = std::move(system);
    }

    if (platform.workspace) {
        // The observer is set before the current state is read. `desktop` begins as an empty state
        // and is replaced only by one that exists, so code that dereferences it needs no null
        // test.
        platform.workspace->setObserver([this](const DesktopChange& change) { desktopChanged(change); });
        if (DesktopValue first = platform.workspace->state())
            desktop = std::move(first);
    }
    if (platform.screens)
        platform.screens->setObserver([this] { screensChanged(); });
    if (platform.launcherEntries)
        platform.launcherEntries->setObserver(
            [this](const std::string& sender, const LauncherUpdate& update) {
                // The result of apply() decides whether a draw is asked for, so an update it
                // answers with false costs no draw.
                if (launcherValues.apply(sender, update))
                    launcherChanged();
            },
            [this](const std::string& sender) {
                if (launcherValues.senderGone(sender))
                    launcherChanged();
            });
    // Tells stop() that there are observers to take off again.
    observing = true;
    if (platform.scheduler)
        timer = platform.scheduler->repeating(5.0, [this] { tick(); });
    // Comes last, when the services, the observers and the first desktop state are in place. It is
    // forced so that the new strip gets its first layout.
    refreshEntries(true);
}

// Takes down what start() set up, in an order that keeps the strip alive until nothing points to
// it. It also runs from the destructor, often for the second time, so each step must bear being
// repeated or having never been started.
void NativeController::Impl::stop()
{
    // Goes first, so that no tick refreshes or scans while the rest is being closed.
    timer.reset();
    // A Dock pass still on the worker no longer reports to this controller.
    keeper.stop();
    settings.hide();
    cards.close();
    menus.close();
    if (strip)
        strip->cancelScrollTransition();
    // The windows were opened around a raw pointer to the strip, so they close before the strip is
    // destroyed.
    windows.close();
    if (observing) {
        if (platform.workspace)
            platform.workspace->setObserver(nullptr);
        if (platform.screens)
            platform.screens->setObserver(nullptr);
        if (platform.launcherEntries)
            platform.launcherEntries->setObserver(nullptr, nullptr);
        observing = false;
    }
    // The cards also hold a raw pointer to the strip; it is cleared before the reset below would
    // leave it dangling.
    cards.setAnchorView(nullptr);
    strip.reset();
    if (qaPreviewWindow)
        qaPreviewWindow->hide();
}

// One batch of changes, one refresh: the notifications of a batch act together.
void NativeController::Impl::desktopChanged(const DesktopChange& change)
{
    // Noted before the new state replaces the old one; afterwards there would be nothing to
    // compare the generation with.
    const uint64_t catalogBefore = desktop->catalogGeneration;
    // A change that carries no state keeps the previous one, so `desktop` never becomes null here.
    if (change.state)
        desktop = change.state;
    const auto has = [&](std::initializer_list<WorkspaceEvent> kinds) {
        return std::any_of(change.events.begin(), change.events.end(),
                           [&](WorkspaceEvent e) { return std::find(kinds.begin(), kinds.end(), e) != kinds.end(); });
    };
    const bool applications = desktop->catalogGeneration != catalogBefore;
    if (applications) {
        // A reinstalled application or another icon theme shows now, not after a restart.
        forgetThemeLookups();
        launcher.forgetIcons();
    }
    // These events call for a full refresh, closed cards and a new scan. Attention is left out on
    // purpose: it only alters marks on icons that are already there.
    const bool notice = has({WorkspaceEvent::Launch, WorkspaceEvent::Terminate, WorkspaceEvent::Activate,
                             WorkspaceEvent::Unhide, WorkspaceEvent::Wake, WorkspaceEvent::SpaceChange});
    // Activate and Unhide are missing here because they start or end no application, so earlier
    // scan results are kept for them.
    if (has({WorkspaceEvent::Launch, WorkspaceEvent::Terminate, WorkspaceEvent::Wake, WorkspaceEvent::SpaceChange}))
        extras.invalidate();
    // A batch with both Activate and Attention takes the first branch, whose refresh also draws
    // the attention marks. The refresh is forced only when the catalogue changed, since icons may
    // then differ although the ids are the same.
    if (notice || applications)
        refreshEntries(applications);
    else if (has({WorkspaceEvent::Attention}))
        // Only marks change: the card stays open and no entry moves.
        pushStrip(false);
    // A batch with nothing but Attention or a new catalogue ends here, without a scan or a Dock
    // pass.
    if (!notice)
        return;
    cards.close();
    extras.scan();
    if (has({WorkspaceEvent::Wake, WorkspaceEvent::Launch}))
        keeper.maintain();
}

void NativeController::Impl::screensChanged()
{
    // A card was placed over a slot on the old screen layout, so it goes before the windows are
    // placed again.
    cards.close();
    // The primary screen may have a new size or be another one while the length stays the same.
    windows.placeAgain();
    refreshEntries(true);
}

void NativeController::Impl::launcherChanged()
{
    // Without a scheduler nothing can be put off, so each update draws at once.
    if (!platform.scheduler) {
        pushStrip(false);
        return;
    }
    // The draw already waiting will read the newest values. Updates at 0, 0.02 and 0.04 seconds
    // thus give one draw at about 0.05.
    if (launcherPush)
        return;
    launcherPush = platform.scheduler->after(launcherPushDelay, [this] {
        launcherPush.reset();
        pushStrip(false);
    });
}

// Catches what no notification announced. The refresh is not forced, so it neither moves icons
// under the pointer nor lays out an idle strip.
void NativeController::Impl::tick()
{
    refreshEntries(false);
    extras.scan();
    keeper.maintain();
}

// Reads the whole set anew each time: a key that is missing now returns to its default instead of
// keeping its earlier value. It may run before start(); the values are then stored and used by the
// first refresh.
void NativeController::Impl::configure(const nlohmann::json& preferences)
{
    // Preferences that are not an object, such as null, are read as an empty one and give all the
    // defaults. The empty object is static because `p` is a reference that may be bound to it.
    static const nlohmann::json empty = nlohmann::json::object();
    const nlohmann::json& p = preferences.is_object() ? preferences : empty;

    extras.invalidate();
    // The acceptance run overrides the preference. The mode is read at this moment, so setQaMode()
    // has to come before configure() to take effect here.
    keeper.setPersistent(boolean(p, "dockPersistent", false) && !qaMode);

    // Cleared first, so a missing or malformed list means that nothing is pinned. Elements that
    // are no object, or that fromDictionary() rejects, are skipped one by one and the rest keep
    // their order.
    pinnedEntries.clear();
    if (auto it = p.find("pinned"); it != p.end() && it->is_array()) {
        for (const auto& element : *it)
            if (element.is_object())
                if (auto entry = AppEntry::fromDictionary(element))
                    pinnedEntries.push_back(std::move(*entry));
    }
    maxIconCount = clamped(p, "maxIcons", 2, 12).value_or(5);
    showRunning = boolean(p, "showRunning", true);
    autoDedup = boolean(p, "autoDedup", true);

    const bool wantCentered = boolean(p, "centered", false);
    // Done only on a real change of mode, because closing the card and rebuilding the placement at
    // every configure() would disturb the user for nothing.
    if (wantCentered != centeredMode) {
        centeredMode = wantCentered;
        cards.close();
        if (strip) {
            windows.setCentered(wantCentered, appearance);
            strip->resetControlSignature();
            pushStrip(true);
        }
    }
    // Follows after all values are stored, since the refresh reads the pinned entries, the icon
    // count and both switches together. Forcing it applies new preferences even while the pointer
    // is on the strip.
    refreshEntries(true);
    extras.scan();
    keeper.maintain();
}

// Works out from the desktop, the pinned entries and the scan results what should be shown, then
// either hands it to the strip or holds it back. `force` overrides the hold and makes the strip
// lay out again.
void NativeController::Impl::refreshEntries(bool force)
{
    // Counts every call, including those whose result is held back below.
    ++refreshes;
    running.clear();
    for (const DesktopApp& app : desktop->apps)
        if (!app.app.terminated)
            running.push_back(app.app);
    activeProcess = desktop->activeApp;

    // Trust is passed as a question and not as a value, because answering it asks the tray.
    StripEntries next =
        tabulo::visibleEntries(pinnedEntries, running, extras.detections(),
                               {platform.ownProcess, showRunning, autoDedup}, [this] { return trusted(); });
    // Taken over even when the visible entries are held back, so the snapshot reports the newest
    // result here.
    hidden = std::move(next.hidden);

    // Must be compared before the move below empties `next.visible`.
    const bool changed = !sameIds(next.visible, visibleEntries);
    // If the strip shows A and B and C starts while the pointer is inside, A and B stay, `pending`
    // becomes true and only the marks are pushed. When the strip asks again after the pointer has
    // left, C appears.
    if (strip && strip->pointerInside() && !force && changed) {
        // Icons must not move under the pointer; the strip asks again when it leaves.
        pending = true;
        pushStrip(false);
        return;
    }
    pending = false;
    if (changed)
        cards.close();
    // Replaced even when the ids are equal, because a name or path may have changed. The strip is
    // pushed in either case, so running and active marks stay current.
    visibleEntries = std::move(next.visible);
    if (strip)
        pushStrip(force);
}

void NativeController::Impl::pushStrip(bool force)
{
    if (!strip)
        return;
    StripState state;
    // Built once per push, so that each visible entry is looked up in it instead of going through
    // the running applications again.
    const RunningIndex index(running);
    state.items.reserve(visibleEntries.size());
    for (const AppEntry& entry : visibleEntries) {
        const RunningApp* app = index.find(entry);
        StripItem item;
        item.entry = entry;
        item.icon = launcher.icon(entry);
        item.running = app != nullptr;
        // The test for zero keeps an application whose identifier is 0 from being marked active
        // when no application is.
        item.active = app && activeProcess != 0 && app->processIdentifier == activeProcess;
        item.badge = launcherValues.badge(launcherId(entry));
        item.windowAttention = app && desktop->wantsAttention(app->processIdentifier);
        state.items.push_back(std::move(item));
    }
    // The state carries every visible entry along with the limit; nothing is cut off here, and the
    // strip scrolls through the rest.
    state.maxIcons = maxIconCount;
    state.centered = centeredMode;
    state.inCenterPanel = centeredMode && windows.inCenterPanel();
    state.statusBarThickness = StatusItem::thickness;
    state.pendingRefresh = pending;
    state.reduceMotion = platform.motion && platform.motion->reduceMotion();
    state.openCard = cards.openID();
    if (platform.screens) {
        state.mainScreen = platform.screens->mainScreen();
        state.screens = platform.screens->screens();
    }
    // The five-second timer refreshes an idle strip for nothing most of the time: the strip lays
    // out and draws again only when something it shows changed.
    strip->setState(std::move(state));
    // Comes after setState(), because the new size follows from the state just handed over.
    if (force) {
        strip->resize();
        strip->update();
    }
}

// The process and active fields keep their defaults when the entry is not running, which is how a
// pinned but closed application is described.
CardSubject NativeController::Impl::describe(const AppEntry& entry)
{
    CardSubject subject;
    subject.icon = launcher.icon(entry);
    if (const RunningApp* app = firstRunningMatch(running, entry)) {
        subject.processIdentifier = app->processIdentifier;
        subject.active = activeProcess != 0 && activeProcess == app->processIdentifier;
    }
    return subject;
}

const NativeController::Impl::SnapshotLists& NativeController::Impl::snapshotLists() const
{
    using nlohmann::json;
    // Compared by value: cheap beside building and writing out a hundred applications again.
    if (lists.generation != 0 && lists.visibleFrom == visibleEntries && lists.runningFrom == running)
        return lists;
    lists.visible = json::array();
    for (const auto& e : visibleEntries)
        lists.visible.push_back(e.toJson());
    lists.running = json::array();
    // The program itself is no application the user runs, as the strip and the menus agree.
    for (const auto& app : running)
        if (app.activationPolicy == ActivationPolicy::Regular && app.processIdentifier != platform.ownProcess)
            lists.running.push_back(AppEntry::fromRunning(app).toJson());
    // The whole running list is kept for the comparison, including the background processes and
    // the own process left out of the JSON. One of those starting therefore also raises the
    // generation.
    lists.visibleFrom = visibleEntries;
    lists.runningFrom = running;
    // The first build goes from 0 to 1, so 0 stays free to mean "not built". Calls with equal
    // inputs return earlier and leave the number alone.
    ++lists.generation;
    return lists;
}

nlohmann::json NativeController::Impl::snapshot() const
{
    nlohmann::json out = snapshotRest();
    const SnapshotLists& made = snapshotLists();
    out["visible"] = made.visible;
    out["running"] = made.running;
    return out;
}

nlohmann::json NativeController::Impl::snapshotRest() const
{
    using nlohmann::json;
    json detected = json::object();
    for (const auto& [id, state] : extras.detections())
        detected[id] = state;

    // Stays all zero while there is no strip or its window has no frame. Otherwise the position
    // comes from the window and the size from the strip.
    json frame = rectJson(0, 0, 0, 0);
    json controls = json::array();
    double width = 0;
    int64_t offset = 0;
    int64_t animations = 0;
    if (strip) {
        width = strip->width();
        offset = strip->offset();
        animations = strip->scrollAnimationCount();
        if (const std::optional<Rect> window = windows.stripFrame())
            frame = rectJson(window->x, window->y, strip->width(), strip->height());
        // Only direct children that are action buttons are reported; any other child fails the
        // cast and is passed over.
        for (QObject* child : strip->children()) {
            auto* button = qobject_cast<StripActionButton*>(child);
            if (!button)
                continue;
            controls.push_back({{"label", button->toolTip().toStdString()},
                                {"x", double(button->geometry().x())},
                                {"width", double(button->geometry().width())}});
        }
    }

    // The space the desktop keeps free at the screen's far vertical edge, but never less than the
    // status item's thickness. A frame ending at 1080 with a visible part ending at 1050 gives 30,
    // unless the thickness is greater.
    double menuBarHeight = StatusItem::thickness;
    if (strip && platform.screens)
        if (auto screen = platform.screens->mainScreen())
            menuBarHeight = std::max(screen->frame.maxY() - screen->visibleFrame.maxY(), StatusItem::thickness);

    // May be null, as no access is set until setScreenAccess() or the platform supplies one. The
    // snapshot then says not granted, with a fixed status text and an empty error.
    const ScreenCaptureAccess* capture = platform.screenAccess;
    json out = {
        {"trusted", trusted()},
        {"hidden", hidden},
        {"detections", detected},
        {"scanning", extras.scanning()},
        {"width", width},
        {"offset", offset},
        {"scrollAnimations", animations},
        {"frame", frame},
        {"centered", centeredMode},
        {"lastAction", lastAction},
        {"menuBarHeight", menuBarHeight},
        {"brand", std::string(Brand::name)},
        {"screenCapture", capture && capture->granted()},
        {"screenCaptureStatus",
         capture ? capture->status() : base::translated(QT_TRANSLATE_NOOP("Tolvane", "当前进程未生效"))},
        {"captureError", capture ? capture->lastError() : ""},
        {"dockError", keeper.error()},
        {"settingsVisible", settings.isVisible()},
        {"dockStatus", keeper.status()},
        {"controls", controls},
    };
    // Runs last, so that the cards add their own values to the finished object.
    cards.report(out);
    return out;
}

// Launching and menus.

void NativeController::Impl::launchEntry(const AppEntry& entry)
{
    // Read back through the snapshot's "lastAction"; an entry with id "a.desktop" gives
    // "launch:a.desktop".
    lastAction = "launch:" + entry.id;
    cards.close();
    launcher.launch(entry);
}

std::unique_ptr<QMenu> NativeController::Impl::buildContextMenu(const AppEntry& entry)
{
    cards.close();
    // Matched by id alone, so an entry built from a running process is recognised as pinned even
    // if its other fields differ.
    const bool isPinned =
        std::any_of(pinnedEntries.begin(), pinnedEntries.end(), [&](const AppEntry& p) { return p.id == entry.id; });
    return menus.contextMenu(entry, isPinned);
}

std::unique_ptr<QMenu> NativeController::Impl::buildAllMenu()
{
    // The strip's rule with every running application shown, those without a location included.
    std::vector<MenuApp> apps;
    for (auto& entry : candidateEntries(pinnedEntries, running, platform.ownProcess, true, false)) {
        // The running mark and the icon are read while the entry is still whole; the push below
        // moves it away.
        const bool isRunning = firstRunningMatch(running, entry) != nullptr;
        QIcon icon = launcher.icon(entry);
        apps.push_back({std::move(entry), std::move(icon), isRunning});
    }
    return menus.allMenu(apps);
}

void NativeController::Impl::showAllMenu()
{
    lastAction = "all";
    cards.close();
    if (!strip)
        return;
    // Opens 26 units in from the strip's right end, and at the left edge when the strip is
    // narrower: a width of 200 gives 174, a width of 20 gives 0.
    const double x = std::max(strip->width() - 26.0, 0.0);
    auto built = buildAllMenu();
    applyAppearance(built.get(), appearance);
    // The strip's bottom edge, which is Qt's y = height.
    menus.popUp(std::move(built), strip->mapToGlobal(QPoint(static_cast<int>(x), strip->height())));
}

void NativeController::Impl::contextMenu(const AppEntry& entry, const QPoint& globalPosition)
{
    auto built = buildContextMenu(entry);
    // Without a strip the menu just built is destroyed unseen, but building it has already closed
    // the card.
    if (!strip)
        return;
    applyAppearance(built.get(), appearance);
    menus.popUp(std::move(built), globalPosition);
}

void NativeController::Impl::hoverAt(int64_t index)
{
    // The index counts all visible entries, not the slots on screen. Taking off the scroll offset
    // gives the slot: entry 7 with an offset of 5 lies over slot 2. Out-of-range values are
    // ignored and leave an open card alone.
    if (!strip || index < 0 || index >= static_cast<int64_t>(visibleEntries.size()))
        return;
    cards.close();
    cards.show(visibleEntries[static_cast<size_t>(index)], strip->layout().app(index - strip->offset()));
}

// The acceptance run's self-preview.

std::optional<AppEntry> NativeController::Impl::ownEntry() const
{
    for (const auto& app : running)
        if (app.processIdentifier == platform.ownProcess && !app.terminated) {
            AppEntry own = AppEntry::fromRunning(app);
            // Started from the bundle, the process has no desktop entry to lend it a name.
            own.name = std::string(Brand::name);
            return own;
        }
    return std::nullopt;
}

// The public face.

NativeController::NativeController()
    : d(std::make_unique<Impl>(ControllerPlatform {}))
{
}
NativeController::NativeController(ControllerPlatform platform)
    : d(std::make_unique<Impl>(std::move(platform)))
{
}
NativeController::~NativeController() = default;

// Call this before configure(), which consults the mode when it decides whether the Dock is kept.
void NativeController::setQaMode(bool qaMode)
{
    d->qaMode = qaMode;
    d->keeper.setQaMode(qaMode);
    // An acceptance run leaves nothing of its own in the user's files.
    d->settings.setFrameKept(!qaMode);
}
bool NativeController::qaMode() const { return d->qaMode; }
void NativeController::start() { d->start(); }
void NativeController::stop() { d->stop(); }
void NativeController::configure(const nlohmann::json& preferences) { d->configure(preferences); }
void NativeController::refresh(bool force) { d->refreshEntries(force); }
uint64_t NativeController::refreshCount() const { return d->refreshes; }
void NativeController::scanExtras() { d->extras.scan(); }
bool NativeController::trusted() const { return d->trusted(); }
nlohmann::json NativeController::snapshot() const { return d->snapshot(); }
// Lets a caller compare the generation with the one it last saw, and ask addSnapshotLists() for
// the two long lists only when the number differs.
NativeController::SnapshotParts NativeController::snapshotParts() const
{
    return {d->snapshotLists().generation, d->snapshotRest()};
}
void NativeController::addSnapshotLists(nlohmann::json& rest) const
{
    const Impl::SnapshotLists& made = d->snapshotLists();
    rest["visible"] = made.visible;
    rest["running"] = made.running;
}
void NativeController::emitError(const std::string& message) { d->emit(errorEvent(message)); }
void NativeController::emit(const nlohmann::json& event) { d->emit(event); }
// Hands over the queue and empties it, so each event is delivered once. The fresh array matters
// because a moved-from JSON value is null, and the next caller would get null instead of an empty
// list.
nlohmann::json NativeController::takeEvents()
{
    nlohmann::json out = std::move(d->events);
    d->events = nlohmann::json::array();
    return out;
}
bool NativeController::hasEvents() const { return !d->events.empty(); }
SettingsController& NativeController::settings() { return d->settings; }
void NativeController::launch(const AppEntry& entry) { d->launchEntry(entry); }
void NativeController::allMenu() { d->showAllMenu(); }

void NativeController::focusStrip()
{
    if (!d->strip)
        return;
    d->cards.close();
    // The keyboard goes back to whoever had it this moment, not at the last batch.
    if (d->platform.workspace)
        d->platform.workspace->flush();
    // Read after flush(), since a batch delivered there replaces `desktop` through
    // desktopChanged().
    const int32_t active = d->desktop->activeApp;
    // When this program is already active, the process noted earlier is kept. Overwriting it would
    // make returnFocus() give the keyboard back to the strip's own process.
    if (active != d->platform.ownProcess)
        d->focusReturn = active;
    d->strip->focusFromKeyboard();
}
void NativeController::closeCard() { d->cards.close(); }
bool NativeController::hasStrip() const { return d->strip != nullptr; }
void NativeController::scrollStrip(int64_t step)
{
    if (!d->strip)
        return;
    // The motion setting as it is now: a quiet change for the strip.
    StripState state = d->strip->state();
    // Refreshed before scrollBy(), so that a setting changed since the last push already applies
    // to this scroll.
    state.reduceMotion = d->platform.motion && d->platform.motion->reduceMotion();
    d->strip->setState(std::move(state));
    d->strip->scrollBy(step);
}
void NativeController::hover(int64_t index) { d->hoverAt(index); }
void NativeController::setAppearance(bool dark)
{
    // Kept as well as applied, because the menus, the self-preview window and a strip made by a
    // later start() take their appearance from it.
    d->appearance = dark;
    d->cards.setAppearance(dark);
    d->settings.setAppearance(dark);
    for (QWidget* surface :
         std::initializer_list<QWidget*> {d->windows.statusItemWindow(), d->strip.get(), d->windows.centerPanelWindow(),
                                          d->qaPreviewWindow.get(), d->cards.window()})
        applyAppearance(surface, dark);
}

void NativeController::capture(const std::string& directory)
{
    captureSurfaces(directory, {d->strip.get(), d->cards.preview(), d->settings.window()}, d->platform);
}

base::Result<> NativeController::qaSelfPreview()
{
    // Outside the acceptance run this reports success and does nothing.
    if (!d->qaMode)
        return {};
    d->cards.close();
    // Made on first use and kept; stop() only hides it, so a later run shows the same window
    // again.
    if (!d->qaPreviewWindow) {
        d->qaPreviewWindow = std::make_unique<QaPreviewWindow>();
        applyAppearance(d->qaPreviewWindow.get(), d->appearance);
    }
    d->qaPreviewWindow->bringToFront();
    // Brings `running` up to date, since ownEntry() searches that list for this process.
    d->refreshEntries(false);

    std::optional<AppEntry> own = d->ownEntry();
    if (!own)
        return base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "找不到砚舟自身的运行记录")));
    // A layout worked out from the entry count, used only for the place of its first slot. This
    // program's own entry need not be among the visible ones.
    const StripLayout layout(static_cast<int64_t>(d->visibleEntries.size()), d->maxIconCount, StatusItem::thickness);
    // Opens the card at once, without the hover delay, over the icon's slot.
    d->cards.show(*own, layout.app(0));
    if (!d->cards.window())
        return base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "窗口预览尚不可用")));
    return {};
}

void NativeController::previewStep(int64_t step) { d->cards.previewStep(step); }
// Only the address is kept, so the object must outlive its use by the controller. start() carries
// it over when it replaces the platform.
void NativeController::setScreenAccess(ScreenCaptureAccess& access) { d->platform.screenAccess = &access; }
void NativeController::screenAccessConfirmed() { d->cards.screenAccessConfirmed(); }
// Holds until the next configure(), which sets the Dock's persistence from the preferences again.
void NativeController::dockSuspend() { d->keeper.setPersistent(false); }

// Null before start() and after stop(); the pointer must not be kept beyond stop(), which destroys
// the strip.
StripView* NativeController::strip() const { return d->strip.get(); }
QWidget* NativeController::statusItemWindow() const { return d->windows.statusItemWindow(); }
QWidget* NativeController::centerPanelWindow() const { return d->windows.centerPanelWindow(); }
QWidget* NativeController::cardWindow() const { return d->cards.window(); }
// The caller owns the menu and decides whether to show it. Unlike the strip's own request, this
// neither pops it up nor applies the forced appearance, though an open card is still closed.
std::unique_ptr<QMenu> NativeController::contextMenuFor(const AppEntry& entry) { return d->buildContextMenu(entry); }
std::unique_ptr<QMenu> NativeController::allApplicationsMenu() { return d->buildAllMenu(); }

} // namespace tabulo
