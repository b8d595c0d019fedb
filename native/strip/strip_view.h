// The strip itself: draws the icons and controls, scrolls through the entries, lays out hit targets.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QStaticText>
#include <QVariantAnimation>
#include <QWidget>

#include "native/model/geometry.h"
#include "native/strip/strip_action_button.h"
#include "native/strip/strip_layout.h"
#include "native/strip/strip_state.h"

class QAbstractAnimation;
class QWheelEvent;
class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;

namespace tabulo {

struct Theme;

class StripView : public QWidget {
    Q_OBJECT
public:
    // actions must outlive the view (the controller owns both).
    explicit StripView(StripActions& actions, QWidget* parent = nullptr);
    ~StripView() override;

    static constexpr double scrollShift = 18;
    static constexpr double scrollDuration = 0.18;
    static constexpr double reducedScrollDuration = 0.08;
    static constexpr double preciseThreshold = 14;
    static constexpr double lineThreshold = 1;
    // An icon newly asking for attention pulses this long, then stays marked, still.
    static constexpr int attentionPulseMs = 1200;
    // The count badge's fill: the red every desktop uses for unread counts.
    static const QColor countColor;

    // What the strip shows from now on; lays out and draws again when that changed.
    void setState(StripState state);
    const StripState& state() const { return state_; }

    // Recomputes size and placement: clamps the offset, sizes the status item or places the
    // centred panel, resizes the view and rebuilds the hit targets when they changed.
    using QWidget::resize;
    void resize();
    // Rebuilds the hit targets unless offset, capacity, size and entry ids are unchanged.
    void rebuildControls();
    // Moves the visible window by step slots, animated.
    void scrollBy(int64_t step);
    // The icon area as currently drawn; null when there are no icons.
    QPixmap appSnapshot();
    // One scroll-wheel event, in the strip's delta convention (negative scrolls to later entries).
    void scrollWheel(double deltaX, double deltaY, bool precise);
    void scrollWheel(QWheelEvent* event);
    // Cancels a running scroll animation for good (the owner's stop).
    void cancelScrollTransition();
    // The next rebuildControls() rebuilds whatever the signature.
    void resetControlSignature() { controlSignature_.clear(); }
    // Forgets the hovered slot: the button that would have sent its leave is gone, or a menu
    // took the pointer.
    void resetHover();

    StripLayout layout() const;
    int64_t offset() const { return offset_; }
    bool pointerInside() const { return pointerInside_; }
    int64_t hovered() const { return hovered_; }
    const std::string& controlSignature() const { return controlSignature_; }
    int64_t scrollEpoch() const { return scrollEpoch_; }
    int64_t scrollAnimationCount() const { return scrollAnimationCount_; }
    double accumulated() const { return accumulated_; }
    ScrollTransitionView* scrollTransition() const { return scrollTransition_; }
    // The running scroll animation, if any (tests drive it to its end).
    QAbstractAnimation* scrollAnimation() const;
    // Takes the keyboard with the focus ring on the first icon (the global shortcut's way in).
    void focusFromKeyboard();
    // The hit target that has the focus ring: an index into controls(), -1 for none.
    int64_t keyboardFocus() const { return keyFocus_; }
    // The entry index files are dragged over (-1 for none), and whether it refuses them.
    int64_t dropTarget() const { return dropTarget_; }
    bool dropRefused() const { return dropRefused_; }
    // The attention pulse while it runs (tests drive it to its end).
    QVariantAnimation* attentionAnimation() const { return attentionAnimation_; }
    // The hit targets in order: icons by slot, previous, next, manager.
    const std::vector<StripActionButton*>& controls() const { return controls_; }

    // Model rectangle (y up, in the view) to the view's own Qt coordinates.
    QRectF toView(const Rect& r) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    StripActionButton* addButton(const Rect& frame, const QString& text);
    void finishScroll(int64_t epoch);
    void paintChevrons(QPainter& painter, const StripLayout& layout, const QColor& label);
    void paintAttention(QPainter& painter, const Theme& theme, const Rect& slot, const Rect& icon);
    void paintBadge(QPainter& painter, const Theme& theme, const LauncherBadge& badge, const Rect& slot,
                    const Rect& icon);
    void startAttentionPulse(const StripState& previous);
    // Follows a drag of files over the icons; true when the entry under it takes them.
    bool trackDrag(QDropEvent* event);
    void paintDropTarget(QPainter& painter, const Theme& theme, const Rect& slot);
    void paintFocusRing(QPainter& painter, const Theme& theme);
    void moveKeyboardFocus(int64_t to);
    // Above the icon: a struck circle at its corner.
    void paintRefusal(QPainter& painter, const Rect& icon);

    StripActions& actions_;
    StripState state_;
    int64_t offset_ = 0;
    bool pointerInside_ = false;
    int64_t hovered_ = -1;
    std::string controlSignature_;
    QPointer<ScrollTransitionView> scrollTransition_;
    int64_t scrollEpoch_ = 0;
    int64_t scrollAnimationCount_ = 0;
    double accumulated_ = 0;
    std::vector<StripActionButton*> controls_;
    QPointer<QVariantAnimation> attentionAnimation_;
    double attentionPulse_ = 0; // 0...1, 0 when still
    int64_t keyFocus_ = -1;
    std::optional<QFont> countFont_;
    QPixmap attentionTint_;
    QColor attentionTintColor_;
    std::map<QString, QStaticText> countTexts_; // "1"..."99", "99+": at most 100

    int64_t dropTarget_ = -1;
    bool dropRefused_ = false;
};

// "180.0", "24.0", "119.5": a double as the signature writes it, always with a decimal point.
std::string signatureNumber(double value);

} // namespace tabulo
