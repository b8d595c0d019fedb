// The controller's state: start and stop, preferences, the icon list, the snapshot and the event queue.
#include "native/controller/native_controller.h"
#include "base/i18n.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_set>

#include <unistd.h>

#include <QMenu>

#include "native/controller/controller_impl.h"
#include "native/dock/dock.h"
#include "native/model/json_number.h"
#include "native/platform/accessibility.h"
#include "native/platform/appearance.h"
#include "native/preview/screen_capture_access.h"
#include "native/preview/window_preview.h"
#include "native/strip/brand.h"
#include "native/strip/strip_action_button.h"

namespace tabulo {
namespace {

// Wrong types count as absent.
bool boolean(const nlohmann::json& preferences, const char* key, bool fallback)
{
    auto it = preferences.find(key);
    return it != preferences.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// Wrong types count as absent; numbers beyond the range land on its nearer end.
std::optional<int64_t> clamped(const nlohmann::json& preferences, const char* key, int64_t low, int64_t high)
{
    auto it = preferences.find(key);
    return it == preferences.end() ? std::nullopt : clampedInteger(*it, low, high);
}

bool sameIds(const std::vector<AppEntry>& a, const std::vector<AppEntry>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const AppEntry& x, const AppEntry& y) { return x.id == y.id; });
}

nlohmann::json rectJson(double x, double y, double width, double height)
{
    return {{"x", x}, {"y", y}, {"width", width}, {"height", height}};
}

} // namespace

ControllerPlatform ControllerPlatform::system(std::shared_ptr<Worker> worker)
{
    ControllerPlatform p;
    p.worker = worker ? std::move(worker) : makeThreadWorker("tabulo-worker");
    p.workspace = makeWorkspace(p.worker.get());
    p.screens = makeQtScreens();
    p.scheduler = makeQtScheduler();
    // Trust means the scan has something to read: a tray, or a watcher whose host panel is found.
    std::shared_ptr<TrayItems> tray = makeTrayItems(p.worker);
    p.trusted = [tray] { return tray->readable(); };
    p.tray = std::move(tray);
    p.ownProcess = static_cast<int32_t>(getpid());
    p.openDock = dock::openSystemDock;
    p.windowServer = makeX11WindowServer();
    p.motion = makeMotionSetting();
    return p;
}

NativeController::Impl::Impl(ControllerPlatform p) : platform(std::move(p)) {}

NativeController::Impl::~Impl() { stop(); }

void NativeController::Impl::start()
{
    if (item)
        return;
    settings.setEmit([this](const nlohmann::json& event) { emit(event); });
    item = std::make_unique<StatusItem>(40);
    strip = std::make_unique<StripView>(*this);
    strip->setGeometry(0, 0, 40, 24);
    strip->setAccessibleName(base::qtr(Brand::name.data()) + base::qtr(QT_TRANSLATE_NOOP("Tolvane", " 应用栏，滚动查看更多应用")));
    item->setView(strip.get());
    for (QWidget* surface : std::initializer_list<QWidget*>{item.get(), strip.get()})
        applyAppearance(surface, appearance);
    // The system services are made on first use, so that a controller can exist before the
    // application object does, and after the status window is up: connecting to the display
    // and the desktop's services is most of what starting costs.
    if (!platform.workspace && !platform.screens && !platform.scheduler) {
        ControllerPlatform system = ControllerPlatform::system(platform.worker);
        system.screenAccess = platform.screenAccess;
        platform = std::move(system);
    }

    if (platform.workspace)
        platform.workspace->setObserver([this](WorkspaceEvent event) { workspaceChanged(event); });
    if (platform.screens)
        platform.screens->setObserver([this] { screensChanged(); });
    observing = true;
    if (platform.scheduler)
        timer = platform.scheduler->repeating(5.0, [this] { tick(); });
    refresh(true);
}

void NativeController::Impl::stop()
{
    timer.reset();
    // A Dock write still on the worker no longer reports to this controller.
    ++dockEpoch;
    dockCalibrating = false;
    settings.hide();
    closeCard();
    if (menu) {
        menu->close();
        menu->deleteLater();
    }
    if (strip)
        strip->cancelScrollTransition();
    if (centerPanel)
        centerPanel->removeContentView();
    if (item)
        item->removeView();
    if (observing) {
        if (platform.workspace)
            platform.workspace->setObserver(nullptr);
        if (platform.screens)
            platform.screens->setObserver(nullptr);
        observing = false;
    }
    item.reset();
    if (centerPanel)
        centerPanel->orderOut();
    centerPanel.reset();
    strip.reset();
    drawnEntries.clear();
    if (qaPreviewWindow)
        qaPreviewWindow->hide();
}

void NativeController::Impl::workspaceChanged(WorkspaceEvent event)
{
    if (event == WorkspaceEvent::Launch || event == WorkspaceEvent::Terminate || event == WorkspaceEvent::Wake
        || event == WorkspaceEvent::SpaceChange) {
        ++detectionEpoch;
        detections.clear();
    }
    refresh(false);
    closeCard();
    scanExtras();
    if (event == WorkspaceEvent::Wake || event == WorkspaceEvent::Launch)
        maintainDock();
}

void NativeController::Impl::screensChanged()
{
    closeCard();
    // The primary screen may have a new size or be another one while the length stays the same.
    if (item)
        item->place();
    refresh(true);
}

void NativeController::Impl::tick()
{
    refresh(false);
    scanExtras();
    maintainDock();
}

void NativeController::Impl::maintainDock()
{
    // Tests watch the keeper's passes here instead of a Dock.
    if (platform.keepDock) {
        platform.keepDock(dockPersistent, qaMode, dockError, [this](const std::string& message) { emitError(message); });
        return;
    }
    if (!dockPersistent || qaMode || !platform.openDock || dockCalibrating)
        return;
    auto services = std::make_shared<dock::DockServices>(platform.openDock());
    auto report = [this](const std::string& message) { emitError(message); };
    // An unreadable Dock is reported by the keeper and never written.
    auto current = dock::dockRead(*services->domain);
    if (!current || dock::dockIsHidden(*current) || !platform.worker) {
        dock::maintainDock(dockPersistent, qaMode, dockError, report, *services->domain, *services->restarter);
        return;
    }
    // Writing and restarting waits for a process: that happens on the worker, with services of its own.
    dockCalibrating = true;
    const uint64_t epoch = dockEpoch;
    std::weak_ptr<int> alive = lifetime;
    platform.worker->submit([services, alive, epoch, this]() -> Worker::Completion {
        auto written = dock::dockWrite({{"autohide", true}, {"autohide-delay", dock::hiddenDelay}}, *services->domain,
                                       *services->restarter);
        return [written = std::move(written), alive, epoch, this] {
            if (!alive.lock() || epoch != dockEpoch)
                return;
            dockCalibrating = false;
            dock::keeperOutcome(written, dockError, [this](const std::string& message) { emitError(message); });
        };
    }, [alive, epoch, this](const std::string& error) {
        if (!alive.lock() || epoch != dockEpoch)
            return;
        // Reported like any failed write; the next tick tries again.
        dockCalibrating = false;
        dock::keeperOutcome(Result<nlohmann::json>(fail(2, error)), dockError, [this](const std::string& message) { emitError(message); });
    });
}

void NativeController::Impl::configure(const nlohmann::json& preferences)
{
    static const nlohmann::json empty = nlohmann::json::object();
    const nlohmann::json& p = preferences.is_object() ? preferences : empty;

    ++detectionEpoch;
    detections.clear();
    dockPersistent = boolean(p, "dockPersistent", false) && !qaMode;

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
    if (wantCentered != centeredMode) {
        centeredMode = wantCentered;
        closeCard();
        if (strip)
            setCentered(wantCentered);
    }
    refresh(true);
    scanExtras();
    maintainDock();
}

void NativeController::Impl::setCentered(bool centered)
{
    if (centered) {
        if (item) {
            item->removeView();
            item->setLength(29);
            item->setButtonImage(Brand::menuImage());
            item->setButtonLabel(base::qtr(Brand::name.data()) + base::qtr(QT_TRANSLATE_NOOP("Tolvane", " 所有应用与设置")));
            item->setButtonAction([this] { showAllMenu(); });
            item->setAutosaveName("TabuloManager");
        }
        if (!centerPanel) {
            const QRect g = strip->geometry();
            centerPanel = std::make_unique<CenterPanel>(Rect {double(g.x()), double(g.y()), double(g.width()), double(g.height())},
                                                        base::qtr(Brand::name.data()) + base::qtr(QT_TRANSLATE_NOOP("Tolvane", " · 居中应用栏")));
            applyAppearance(centerPanel.get(), appearance);
        }
        centerPanel->setContentView(strip.get());
    } else {
        if (centerPanel) {
            centerPanel->removeContentView();
            centerPanel->orderOut();
        }
        if (item) {
            // The brand button is only for centred mode; its image must not linger under the strip.
            item->setButtonImage(QIcon());
            item->setButtonLabel(QString());
            item->setButtonAction(nullptr);
            item->setView(strip.get());
        }
    }
    strip->resetControlSignature();
    strip->resize();
}

void NativeController::Impl::refresh(bool force)
{
    running.clear();
    if (platform.workspace)
        for (auto& app : platform.workspace->runningApplications())
            if (!app.terminated)
                running.push_back(std::move(app));

    // Lookups by id and by path keep this linear in the number of applications: it runs on
    // every workspace notification and every five seconds.
    const RunningIndex index(running);
    std::vector<AppEntry> candidates = candidateEntries(pinnedEntries, running, platform.ownProcess, showRunning, true);

    hidden.clear();
    std::optional<bool> isTrusted; // asked at most once, and only when an "auto" entry runs
    std::vector<AppEntry> visible;
    visible.reserve(candidates.size());
    for (auto& candidate : candidates) {
        bool hide = false;
        if (index.find(candidate)) {
            if (candidate.policy == "running") {
                hide = true;
            } else if (candidate.policy == "auto" && autoDedup) {
                auto detection = detections.find(candidate.id);
                if (detection != detections.end() && detection->second == "present") {
                    if (!isTrusted)
                        isTrusted = trusted();
                    hide = *isTrusted;
                }
            }
        }
        if (hide)
            hidden.push_back(candidate.id);
        else
            visible.push_back(std::move(candidate));
    }

    const bool changed = !sameIds(visible, visibleEntries);
    if (strip && strip->pointerInside() && !force && changed) {
        // Icons must not move under the pointer; the strip refreshes again when it leaves.
        pending = true;
        strip->update();
        return;
    }
    pending = false;
    if (changed)
        closeCard();
    visibleEntries = std::move(visible);
    if (!strip)
        return;
    // The five-second timer refreshes an idle strip for nothing most of the time: lay it out and
    // draw it again only when something it shows changed.
    std::string drawn;
    for (const AppEntry& e : visibleEntries) {
        const auto state = appRunning(e);
        drawn += e.id + '\x1f' + e.name + '\x1f' + e.path + '\x1f' + e.policy + '\x1f' + (!state ? '0' : state->active ? '2' : '1') + '\x1e';
    }
    if (!force && drawn == drawnEntries)
        return;
    drawnEntries = std::move(drawn);
    strip->resize();
    strip->update();
}

nlohmann::json NativeController::Impl::snapshot() const
{
    using nlohmann::json;
    json visible = json::array();
    for (const auto& e : visibleEntries)
        visible.push_back(e.toJson());
    json runningApps = json::array();
    for (const auto& app : running)
        if (app.activationPolicy == ActivationPolicy::Regular)
            runningApps.push_back(AppEntry::fromRunning(app).toJson());
    json detected = json::object();
    for (const auto& [id, state] : detections)
        detected[id] = state;

    json frame = rectJson(0, 0, 0, 0);
    json controls = json::array();
    double width = 0;
    int64_t offset = 0;
    int64_t animations = 0;
    if (strip) {
        width = strip->width();
        offset = strip->offset();
        animations = strip->scrollAnimationCount();
        std::optional<Rect> window;
        if (centerPanel && centerPanel->contentView() == strip.get())
            window = centerPanel->frameInScreen();
        else if (item && item->view() == strip.get())
            window = item->frameInScreen();
        if (window)
            frame = rectJson(window->x, window->y, strip->width(), strip->height());
        for (QObject* child : strip->children()) {
            auto* button = qobject_cast<StripActionButton*>(child);
            if (!button)
                continue;
            controls.push_back({{"label", button->toolTip().toStdString()},
                                {"x", double(button->geometry().x())},
                                {"width", double(button->geometry().width())}});
        }
    }

    double menuBarHeight = StatusItem::thickness;
    if (strip && platform.screens)
        if (auto screen = platform.screens->mainScreen())
            menuBarHeight = std::max(screen->frame.maxY() - screen->visibleFrame.maxY(), StatusItem::thickness);

    std::string dockStatus = base::translated(QT_TRANSLATE_NOOP("Tolvane", "未开启"));
    if (qaMode)
        dockStatus = base::translated(QT_TRANSLATE_NOOP("Tolvane", "验收模式 · 禁用系统写入"));
    else if (dockPersistent)
        dockStatus = platform.openDock && dock::dockIsHidden(dock::dockRead(*platform.openDock().domain).value_or(nullptr)) ? base::translated(QT_TRANSLATE_NOOP("Tolvane", "已隐藏 · 自动保持")) : base::translated(QT_TRANSLATE_NOOP("Tolvane", "正在校准"));

    const ScreenCaptureAccess* capture = platform.screenAccess;
    json out = {
        {"trusted", trusted()},
        {"visible", visible},
        {"hidden", hidden},
        {"running", runningApps},
        {"detections", detected},
        {"scanning", scanning},
        {"width", width},
        {"offset", offset},
        {"scrollAnimations", animations},
        {"frame", frame},
        {"centered", centeredMode},
        {"lastAction", lastAction},
        {"menuBarHeight", menuBarHeight},
        {"brand", std::string(Brand::name)},
        {"screenCapture", capture && capture->granted()},
        {"screenCaptureStatus", capture ? capture->status() : base::translated(QT_TRANSLATE_NOOP("Tolvane", "当前进程未生效"))},
        {"captureError", capture ? capture->lastError() : ""},
        {"dockError", dockError},
        {"settingsVisible", const_cast<SettingsController&>(settings).isVisible()},
        {"dockStatus", dockStatus},
        {"controls", controls},
    };
    cardSnapshot(out);
    return out;
}

// Placement hooks of the strip.

void NativeController::Impl::setStatusItemLength(double length)
{
    if (item)
        item->setLength(length);
}

void NativeController::Impl::setCenterPanelContentSize(double width, double height)
{
    if (centerPanel)
        centerPanel->setContentSize(width, height);
}

void NativeController::Impl::setCenterPanelFrame(const Rect& frame)
{
    if (centerPanel)
        centerPanel->setFrame(frame);
}

void NativeController::Impl::showCenterPanel(bool visible)
{
    if (!centerPanel)
        return;
    if (visible)
        centerPanel->orderFront();
    else
        centerPanel->orderOut();
}

std::optional<ScreenInfo> NativeController::Impl::mainScreen() const
{
    return platform.screens ? platform.screens->mainScreen() : std::nullopt;
}

std::vector<ScreenInfo> NativeController::Impl::screens() const
{
    return platform.screens ? platform.screens->screens() : std::vector<ScreenInfo> {};
}

// The public face.

NativeController::NativeController() : d(std::make_unique<Impl>(ControllerPlatform {})) {}
NativeController::NativeController(ControllerPlatform platform) : d(std::make_unique<Impl>(std::move(platform))) {}
NativeController::~NativeController() = default;

void NativeController::setQaMode(bool qaMode)
{
    d->qaMode = qaMode;
    // An acceptance run leaves nothing of its own in the user's files.
    d->settings.setFrameKept(!qaMode);
}
bool NativeController::qaMode() const { return d->qaMode; }
void NativeController::start() { d->start(); }
void NativeController::stop() { d->stop(); }
void NativeController::configure(const nlohmann::json& preferences) { d->configure(preferences); }
void NativeController::refresh(bool force) { d->refresh(force); }
void NativeController::scanExtras() { d->scanExtras(); }
nlohmann::json NativeController::snapshot() const { return d->snapshot(); }
void NativeController::emitError(const std::string& message) { d->emitError(message); }
void NativeController::emit(const nlohmann::json& event) { d->emit(event); }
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
void NativeController::closeCard() { d->closeCard(); }
bool NativeController::hasStrip() const { return d->strip != nullptr; }
void NativeController::scrollStrip(int64_t step)
{
    if (d->strip)
        d->strip->scrollBy(step);
}
void NativeController::hover(int64_t index) { d->hoverAt(index); }
void NativeController::setAppearance(bool dark)
{
    d->appearance = dark;
    d->settings.setAppearance(dark);
    for (QWidget* surface : std::initializer_list<QWidget*>{d->item.get(), d->strip.get(), d->centerPanel.get(), d->qaPreviewWindow.get(), d->card.data()})
        applyAppearance(surface, dark);
}

void NativeController::capture(const std::string& directory) { d->capture(directory); }
void NativeController::previewStep(int64_t step) { d->previewStep(step); }
void NativeController::setScreenAccess(ScreenCaptureAccess& access) { d->platform.screenAccess = &access; }
void NativeController::screenAccessConfirmed() { d->screenAccessConfirmed(); }
void NativeController::dockSuspend() { d->dockPersistent = false; }

StripView* NativeController::strip() const { return d->strip.get(); }
QWidget* NativeController::statusItemWindow() const { return d->item.get(); }
QWidget* NativeController::centerPanelWindow() const { return d->centerPanel.get(); }
QWidget* NativeController::cardWindow() const { return d->card; }
std::unique_ptr<QMenu> NativeController::contextMenuFor(const AppEntry& entry) { return d->buildContextMenu(entry); }
std::unique_ptr<QMenu> NativeController::allApplicationsMenu() { return d->buildAllMenu(); }

} // namespace tabulo
