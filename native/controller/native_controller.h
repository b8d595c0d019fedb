// The one native object owning the strip's presence on screen, its state and the event queue.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "native/model/app_entry.h"

class QMenu;
class QWidget;

namespace tabulo {

class ScreenCaptureAccess;
class SettingsController;
class StripView;
struct ControllerPlatform;

class NativeController {
public:
    NativeController();
    // With the given system services instead of this desktop's (tests).
    explicit NativeController(ControllerPlatform platform);
    ~NativeController();
    NativeController(const NativeController&) = delete;
    NativeController& operator=(const NativeController&) = delete;

    void setQaMode(bool qaMode);
    bool qaMode() const;

    void start();
    void stop();
    void configure(const nlohmann::json& preferences);
    void refresh(bool force);
    // How often the strip's entries were worked out, for tests and benchmarks.
    uint64_t refreshCount() const;
    void scanExtras();
    // Whether applications' status items can be read: the last answer, never a wait on a bus.
    bool trusted() const;
    nlohmann::json snapshot() const;
    // The snapshot in two parts: a number that changes whenever its "visible" and "running"
    // lists do, and every other member. Equal parts make an equal snapshot.
    struct SnapshotParts {
        uint64_t lists = 0;
        nlohmann::json rest;
        bool operator==(const SnapshotParts&) const = default;
    };
    SnapshotParts snapshotParts() const;
    // Completes `rest` of snapshotParts() into the snapshot.
    void addSnapshotLists(nlohmann::json& rest) const;

    void emitError(const std::string& message);
    void emit(const nlohmann::json& event);
    // The queue, in order; empties it.
    nlohmann::json takeEvents();
    bool hasEvents() const;

    SettingsController& settings();

    // Commands of the bridge that act on the strip, menus, cards and the Dock keeper.
    void launch(const AppEntry& entry);
    void allMenu();
    // The keyboard to the strip, with its focus ring; Escape hands it back to the application that had it.
    void focusStrip();
    void closeCard();
    bool hasStrip() const;
    void scrollStrip(int64_t step);
    void hover(int64_t index);
    void setAppearance(bool dark);
    void capture(const std::string& directory);
    // Empty on success, else why the self-preview could not be shown.
    base::Result<> qaSelfPreview();
    void previewStep(int64_t step);
    void dockSuspend();
    // The permission holder the snapshot reports and the card previews consult; it outlives the controller.
    void setScreenAccess(ScreenCaptureAccess& access);
    // A probe found screen capture working: the open card's preview starts again.
    void screenAccessConfirmed();

    // Views while started, for tests and the acceptance run; null otherwise.
    StripView* strip() const;
    QWidget* statusItemWindow() const;
    QWidget* centerPanelWindow() const;
    QWidget* cardWindow() const;
    // The menus as they would pop up, built without showing them.
    std::unique_ptr<QMenu> contextMenuFor(const AppEntry& entry);
    std::unique_ptr<QMenu> allApplicationsMenu();

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace tabulo
