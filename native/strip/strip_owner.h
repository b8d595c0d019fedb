// What the strip view asks of the object that owns it (the native controller, or a fake in tests).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QIcon>
#include <QPoint>

#include "native/model/app_entry.h"
#include "native/model/geometry.h"
#include "native/model/screen.h"

namespace tabulo {

// Present only for a running application.
struct StripRunningApp {
    bool active = false; // the frontmost application
};

class StripOwner {
public:
    virtual ~StripOwner() = default;

    // State the strip shows.
    virtual const std::vector<AppEntry>& entries() const = 0;
    virtual int64_t maxIcons() const = 0; // 2...12
    virtual bool centered() const = 0;
    virtual const std::vector<AppEntry>& pinned() const = 0;
    virtual bool pendingRefresh() const = 0;
    virtual bool reduceMotion() const = 0;

    // Per entry.
    virtual QIcon icon(const AppEntry& entry) = 0;
    virtual std::optional<StripRunningApp> appRunning(const AppEntry& entry) = 0;

    // Actions.
    virtual void launch(const AppEntry& entry) = 0;
    // slot: the entry's slot in strip coordinates (model, lower-left).
    virtual void beginHover(const AppEntry& entry, const Rect& slot) = 0;
    virtual void leaveHover() = 0;
    virtual void closeCard() = 0;
    // Whether the entry's card is open now.
    virtual bool cardOpen(const std::string& id) const
    {
        (void)id;
        return false;
    }
    virtual void allMenu() = 0;
    virtual void refresh(bool force) = 0;
    // Builds and pops up the icon context menu (open/switch, pin/unpin, reveal) at a global position.
    virtual void contextMenu(const AppEntry& entry, const QPoint& globalPosition) = 0;

    // Placement: what resize() needs of the status item, the centred panel and the screens.
    virtual double statusBarThickness() const = 0; // 24 here
    virtual bool hasStatusItem() const = 0;
    virtual void setStatusItemLength(double length) = 0;
    virtual bool hasCenterPanel() const = 0;
    virtual void setCenterPanelContentSize(double width, double height) = 0;
    // frame: the panel's frame in model screen coordinates.
    virtual void setCenterPanelFrame(const Rect& frame) = 0;
    // true: order front regardless of activation; false: order out.
    virtual void showCenterPanel(bool visible) = 0;
    // The main screen (the one with keyboard focus), if the system names one.
    virtual std::optional<ScreenInfo> mainScreen() const = 0;
    virtual std::vector<ScreenInfo> screens() const = 0;
};

} // namespace tabulo
