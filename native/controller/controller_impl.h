// The controller's state and the strip-facing operations, shared by its source files.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QIcon>
#include <QPointer>

#include <nlohmann/json.hpp>

#include "native/controller/card_placement.h"
#include "native/controller/controller_platform.h"
#include "native/controller/native_controller.h"
#include "native/controller/qa_preview_window.h"
#include "native/model/app_entry.h"
#include "native/platform/center_panel.h"
#include "native/model/running_app.h"
#include "native/model/running_match.h"
#include "native/platform/status_item.h"
#include "native/preview/window_image_cache.h"
#include "native/settings/settings_controller.h"
#include "native/strip/strip_action_button.h"
#include "native/strip/strip_owner.h"
#include "native/strip/strip_view.h"

class QMenu;

namespace tabulo {
class ScreenCaptureAccess;
class WindowPreview;
struct PointSize;
}

namespace tabulo {

struct NativeController::Impl final : StripOwner {
    explicit Impl(ControllerPlatform platform);
    ~Impl() override;

    ControllerPlatform platform;

    SettingsController settings;
    bool qaMode = false;
    bool dockPersistent = false;
    std::string dockError;
    // The keeper's write runs on the worker; one at a time, dropped when the epoch moved on.
    bool dockCalibrating = false;
    uint64_t dockEpoch = 0;
    // Late completions hold this weakly to learn whether the controller still exists.
    std::shared_ptr<int> lifetime = std::make_shared<int>(0);
    std::unique_ptr<StatusItem> item;
    std::unique_ptr<StripView> strip;
    bool centeredMode = false;
    std::unique_ptr<CenterPanel> centerPanel;
    std::string lastAction;
    std::vector<AppEntry> pinnedEntries;
    std::vector<AppEntry> visibleEntries;
    std::vector<std::string> hidden;
    std::vector<RunningApp> running;
    int64_t maxIconCount = 5;
    bool showRunning = true;
    bool autoDedup = true;
    std::map<std::string, std::string> detections;
    nlohmann::json events = nlohmann::json::array();
    std::map<std::string, QIcon> images;
    bool observing = false;
    std::unique_ptr<ScheduledJob> timer;
    bool scanning = false;
    std::optional<std::string> cardID;
    bool pending = false;
    // What the strip last drew from the entries: each one and whether it runs and is active.
    std::string drawnEntries;
    int64_t detectionEpoch = 0;
    std::unique_ptr<QaPreviewWindow> qaPreviewWindow;
    // Forced by the acceptance run; nullopt follows the system.
    std::optional<bool> appearance;

    // The hover card (hover_cards.cpp): the panel, its preview, the pending opening and closing,
    // and the placement values fixed when it opened.
    QPointer<QWidget> card;
    QPointer<WindowPreview> cardPreview;
    std::unique_ptr<ScheduledJob> hoverJob;
    std::unique_ptr<ScheduledJob> cardHideJob;
    CardAnchor anchor;
    // Where the card was before it shrank away from under the pointer: the pointer there still
    // counts as on the card.
    std::optional<QRect> cardHold;
    // Last images of windows shown by cards, for those that cannot be read later.
    WindowImageCache windowImages;

    // The menu on screen; replaced by the next one.
    QPointer<QMenu> menu;

    void emit(const nlohmann::json& event) { events.push_back(event); }
    void emitError(const std::string& message) { emit({{"kind", "error"}, {"message", message}}); }

    // Lifecycle and state (native_controller.cpp).
    void start();
    void stop();
    void configure(const nlohmann::json& preferences);
    void workspaceChanged(WorkspaceEvent event);
    void screensChanged();
    void tick();
    void maintainDock();
    void scanExtras(); // extras_scan.cpp
    nlohmann::json snapshot() const;
    bool trusted() const { return platform.trusted && platform.trusted(); }
    void setCentered(bool centered);

    // Acceptance-test self-preview (qa_self_preview.cpp).
    std::optional<AppEntry> ownEntry() const;
    std::string showSelfPreview(const AppEntry& entry, const Rect& slot);

    // Launching, icons and menus (launching.cpp).
    const RunningApp* runningMatch(const AppEntry& entry) const;
    void launchEntry(const AppEntry& entry);
    std::unique_ptr<QMenu> buildContextMenu(const AppEntry& entry);
    std::unique_ptr<QMenu> buildAllMenu();
    void showAllMenu();
    void popUp(std::unique_ptr<QMenu> built, const QPoint& globalPosition);
    void menuLaunch(const nlohmann::json& represented);
    void pinAction(const nlohmann::json& represented);
    void revealAction(const nlohmann::json& represented);
    void settingsAction() { emit({{"kind", "settings"}}); }
    void quitAction() { emit({{"kind", "quit"}}); }

    // Hover cards (hover_cards.cpp).
    std::optional<CardAnchor> anchorFor(const Rect& slot) const;
    void showCard(const AppEntry& entry, const Rect& slot);
    void placeCard(PointSize size);
    void scheduleCardHide();
    void hoverAt(int64_t index);
    void previewStep(int64_t step);
    void screenAccessConfirmed();
    void cardSnapshot(nlohmann::json& out) const;
    void capture(const std::string& directory);

    // StripOwner.
    const std::vector<AppEntry>& entries() const override { return visibleEntries; }
    int64_t maxIcons() const override { return maxIconCount; }
    bool centered() const override { return centeredMode; }
    const std::vector<AppEntry>& pinned() const override { return pinnedEntries; }
    bool pendingRefresh() const override { return pending; }
    bool reduceMotion() const override { return platform.motion && platform.motion->reduceMotion(); }
    QIcon icon(const AppEntry& entry) override;
    std::optional<StripRunningApp> appRunning(const AppEntry& entry) override;
    void launch(const AppEntry& entry) override { launchEntry(entry); }
    void beginHover(const AppEntry& entry, const Rect& slot) override;
    void leaveHover() override;
    void closeCard() override;
    bool cardOpen(const std::string& id) const override { return card && cardID && *cardID == id; }
    void allMenu() override { showAllMenu(); }
    void refresh(bool force) override;
    void contextMenu(const AppEntry& entry, const QPoint& globalPosition) override;
    double statusBarThickness() const override { return StatusItem::thickness; }
    bool hasStatusItem() const override { return item != nullptr; }
    void setStatusItemLength(double length) override;
    bool hasCenterPanel() const override { return centerPanel != nullptr; }
    void setCenterPanelContentSize(double width, double height) override;
    void setCenterPanelFrame(const Rect& frame) override;
    void showCenterPanel(bool visible) override;
    std::optional<ScreenInfo> mainScreen() const override;
    std::vector<ScreenInfo> screens() const override;
};

} // namespace tabulo
