// Hover cards: the delayed opening and closing, the card panel over its icon, and its live preview.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QIcon>
#include <QPointer>
#include <QRect>

#include <nlohmann/json.hpp>

#include "native/controller/card_placement.h"
#include "native/controller/event_sink.h"
#include "native/model/app_entry.h"
#include "native/model/desktop_state.h"
#include "native/preview/window_image_cache.h"

class QWidget;

namespace tabulo {

struct ControllerPlatform;
class ScheduledJob;
class WindowPreview;
struct PointSize;

// What a card shows of its entry, read when it opens.
struct CardSubject {
    QIcon icon;
    std::optional<int32_t> processIdentifier; // present while the application runs
    bool active = false;
};

class HoverCards {
public:
    struct Hooks {
        // The card's own "open" button.
        std::function<void(const AppEntry&)> open;
        std::function<CardSubject(const AppEntry&)> describe;
        // A card opened or closed.
        std::function<void()> changed;
        // The desktop as the controller last received it: the card's windows and their states.
        std::function<DesktopValue()> desktop;
    };
    HoverCards(const ControllerPlatform& platform, EventSink emit, Hooks hooks);
    ~HoverCards();

    // The view whose slots the cards open under; null hides nothing but opens no card.
    void setAnchorView(QWidget* view) { anchorView_ = view; }
    void setAppearance(std::optional<bool> dark) { appearance_ = dark; }

    // Opens the entry's card after the hover delay, unless it is open already.
    void beginHover(const AppEntry& entry, const Rect& slot);
    // Closes the card after the grace period unless the pointer reached it.
    void leaveHover();
    // At once, without the delay.
    void show(const AppEntry& entry, const Rect& slot);
    void close();

    // The id of the entry whose card is open; empty when none is.
    const std::string& openID() const { return openID_; }
    QWidget* window() const { return card_; }
    // The open card's preview; null when none is open.
    QWidget* preview() const;
    void previewStep(int64_t step);
    // Screen capture works again: the open card's preview starts again.
    void screenAccessConfirmed();
    // "card", "cardWindowID", "cardFrame" and "preview" of the snapshot.
    void report(nlohmann::json& out) const;

private:
    std::optional<CardAnchor> anchorFor(const Rect& slot) const;
    void place(PointSize size);
    void scheduleHide();

    const ControllerPlatform& platform_;
    EventSink emit_;
    Hooks hooks_;
    QPointer<QWidget> anchorView_;
    std::optional<bool> appearance_;
    QPointer<QWidget> card_;
    QPointer<WindowPreview> preview_;
    std::string openID_;
    std::unique_ptr<ScheduledJob> hoverJob_;
    std::unique_ptr<ScheduledJob> hideJob_;
    CardAnchor anchor_ {};
    // Where the card was before it shrank away from under the pointer: the pointer there still
    // counts as on the card.
    std::optional<QRect> hold_;
    // Last images of windows shown by cards, for those that cannot be read later.
    WindowImageCache windowImages_;
};

} // namespace tabulo
