// What the strip shows, pushed to it by its owner, and the actions it asks its owner to carry out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QIcon>
#include <QPoint>

#include "native/model/app_entry.h"
#include "native/model/geometry.h"
#include "native/model/launcher_entry.h"
#include "native/model/screen.h"

namespace tabulo {

struct StripItem {
    AppEntry entry;
    QIcon icon;
    bool running = false;
    bool active = false; // the frontmost application
    // The count, progress and urgency the application published.
    LauncherBadge badge;
    // One of its windows asks for attention.
    bool windowAttention = false;

    bool wantsAttention() const { return badge.urgent || windowAttention; }
};

struct StripState {
    std::vector<StripItem> items;
    int64_t maxIcons = 5; // 2...12
    bool centered = false;
    // Placed by the centred panel rather than sized into the status item.
    bool inCenterPanel = false;
    double statusBarThickness = 24;
    // Entry changes held back while the pointer is over the strip; asked for again when it leaves.
    bool pendingRefresh = false;
    bool reduceMotion = false;
    // The entry whose card is open: its icon's tool tip stays quiet.
    std::string openCard;
    // The main screen (the one with keyboard focus) if the system names one, and all screens.
    std::optional<ScreenInfo> mainScreen;
    std::vector<ScreenInfo> screens;

    // Whether the two draw and lay out alike; the rest is read only when next needed.
    bool drawsLike(const StripState& other) const;
};

class StripActions {
public:
    virtual ~StripActions() = default;

    virtual void launch(const AppEntry& entry) = 0;
    // Another instance of a running application (a middle-click).
    virtual void launchNew(const AppEntry& entry) = 0;
    // Whether files dropped on the entry's icon can be opened with it, and opening them (local paths).
    virtual bool acceptsFiles(const AppEntry& entry) = 0;
    virtual void openFiles(const AppEntry& entry, const std::vector<std::string>& files) = 0;
    // slot: the entry's slot in strip coordinates (model, lower-left).
    virtual void beginHover(const AppEntry& entry, const Rect& slot) = 0;
    virtual void leaveHover() = 0;
    virtual void closeCard() = 0;
    // The icon context menu (open/switch, pin/unpin, reveal) at a global position.
    virtual void contextMenu(const AppEntry& entry, const QPoint& globalPosition) = 0;
    virtual void allMenu() = 0;
    // The keyboard left the strip with Escape: the window that had it gets it back.
    virtual void returnFocus() = 0;
    // The refresh held back while the pointer was over the strip.
    virtual void refresh() = 0;

    // Placement: the status item takes the strip's width, or the centred panel its size and frame
    // (model screen coordinates), shown or ordered out.
    virtual void placeInStatusItem(double length) = 0;
    virtual void placeInCenterPanel(double width, double height, const Rect& frame, bool visible) = 0;
};

} // namespace tabulo
