// Drawing, scrolling, hit targets and placement of the strip.
#include "native/strip/strip_view.h"
#include "base/i18n.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QStaticText>
#include <QUrl>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <QWindow>
#include <QtMath>

#include "native/platform/geometry.h"
#include "native/platform/keyboard_focus.h"
#include "native/platform/theme.h"
#include "native/strip/brand.h"
#include "native/strip/strip_accessibility.h"
#include "native/strip/strip_action_button.h"

namespace tabulo {

namespace {

// Draws a scrolling row of application icons and lays an invisible button over each slot and
// control. A state pushed in by the owner is compared with the last one; a visible change resizes
// and places the strip, rebuilds the buttons if their signature differs, and repaints. Pointer,
// wheel, key and drop input turns into scrolling or into calls on the actions object. Painting and
// input share the scroll offset, the hovered entry, the drop target and the keyboard position.
// Geometry stays in model coordinates, y upwards, until toView turns it over for Qt.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// The ease-out curve of layer animations: cubic Bézier (0, 0) (0.58, 1).
QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

// stopAnimations: false lets a replaced transition's completion still run (and find a newer
// epoch) until the view goes with the next turn of the event loop.
void removeTransition(ScrollTransitionView* transition, bool stopAnimations)
{
    if (!transition)
        return;
    if (stopAnimations)
        for (auto* animation : transition->findChildren<QAbstractAnimation*>())
            animation->stop();
    transition->hide();
    // Deleted later, not here: finishScroll arrives from a signal of an animation that this view
    // owns.
    transition->deleteLater();
}

} // namespace

// One fixed red for the count pill and the refusal sign, whatever the theme.
const QColor StripView::countColor(0xe0, 0x33, 0x2e);

// to_chars gives the shortest text that reads back as the same double, whatever the locale. A
// whole number gains ".0", so 206 becomes "206.0"; a text with an exponent, "inf" and "nan" stay
// as they are. The 64 bytes hold the longest such text with room to spare.
std::string signatureNumber(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return text;
}

StripView::StripView(StripActions& actions, QWidget* parent)
    : QWidget(parent)
    , actions_(actions)
{
    // Holds only until the first resize() takes the width from the layout.
    setGeometry(0, 0, 40, 24);
    setAcceptDrops(true);
    // Needs the application object, which a widget cannot be built without. Further strips find
    // the factory already installed.
    installStripAccessibility();
    setAccessibleName(base::qtr(Brand::name.data())
                      + base::qtr(QT_TRANSLATE_NOOP("Tolvane", " 应用栏，滚动查看更多应用")));
}

StripView::~StripView() = default;

// The new state is stored even when it draws the same, because the tool tip, leave and scroll code
// read openCard, pendingRefresh and reduceMotion from state_ when they need them. The comparison
// comes before the move, and the pulse after it, since the pulse sets the new state_ against the
// previous one.
void StripView::setState(StripState state)
{
    const bool same = state.drawsLike(state_);
    StripState previous = std::exchange(state_, std::move(state));
    if (!same)
        startAttentionPulse(previous);
    if (same)
        return;
    resize();
    update();
}

// Made anew for each use, so it can't lag behind state_. With 8 items and a maximum of 5 the width
// is 2 * 16 + 5 * 29 + 29 = 206.
StripLayout StripView::layout() const
{
    return StripLayout(static_cast<int64_t>(state_.items.size()), state_.maxIcons, state_.statusBarThickness);
}

// Flips y about the widget's current height, so the widget must have its new size before hit
// targets are placed.
QRectF StripView::toView(const Rect& r) const { return qtFromModel(r, height()); }

// The group is the transition's direct child, so the search meets it before the property
// animations inside it. Null when nothing is scrolling.
QAbstractAnimation* StripView::scrollAnimation() const
{
    return scrollTransition_ ? scrollTransition_->findChild<QAbstractAnimation*>() : nullptr;
}

void StripView::resize()
{
    const double thickness = state_.statusBarThickness;
    const StripLayout layout = this->layout();
    // Keeps the last page full when entries go. With 5 visible and an offset of 3, a drop from 8
    // items to 6 leaves min(3, 6 - 5) = 1; when all fit, the offset is 0.
    offset_ = std::max<int64_t>(0, std::min(offset_, layout.count() - layout.capacity()));
    const double width = layout.width();

    bool placedInPanel = false;
    if (state_.centered && state_.inCenterPanel) {
        // Without a named main screen the first in the list serves. With no screen at all the
        // strip falls through to the status item below.
        std::optional<ScreenInfo> screen = state_.mainScreen;
        if (!screen && !state_.screens.empty())
            screen = state_.screens.front();
        if (screen) {
            // The space the system keeps free at the top of the screen, but at least the strip's
            // own thickness. A frame ending at 1080 with a visible frame ending at 1050 gives a
            // band of 30, and a 24-point strip is centred in it with 3 points above and below.
            const double band = std::max(thickness, screen->frame.maxY() - screen->visibleFrame.maxY());
            // No room beside a camera housing: the strip is not shown on such a screen.
            actions_.placeInCenterPanel(width, thickness, StripPlacement::frame(screen->frame, band, width, thickness),
                                        screen->topSafeAreaInset <= 0);
            placedInPanel = true;
        }
    }
    if (!placedInPanel)
        actions_.placeInStatusItem(width);

    // Must come before rebuildControls(), whose buttons are placed through toView and so by the
    // widget's height. Fractions round up so that nothing is cut off.
    QWidget::resize(qCeil(width), qCeil(thickness));
    rebuildControls();
}

// The frame is in model coordinates. Buttons join controls_ in the order they are added, and both
// the keyboard's movement and the label refresh in rebuildControls() count on that order: icons,
// then scroll arrows, then the manager.
StripActionButton* StripView::addButton(const Rect& frame, const QString& text)
{
    auto* button = new StripActionButton(this);
    button->setGeometry(toView(frame).toRect());
    button->setToolTip(text);
    button->setAccessibleName(text);
    // A retired button has no parent and waits for its deferred deletion, so it can outlive the
    // strip; the guarded pointer covers that.
    button->wheel = [self = QPointer<StripView>(this)](QWheelEvent* event) {
        if (self)
            self->scrollWheel(event);
    };
    // A child added to a parent that is already visible stays hidden until it is shown.
    button->show();
    controls_.push_back(button);
    return button;
}

// Does nothing when no entry is hovered, so the owner hears leaveHover() from here only to end a
// hover that was under way.
void StripView::resetHover()
{
    if (hovered_ < 0)
        return;
    hovered_ = -1;
    update();
    actions_.leaveHover();
}

void StripView::rebuildControls()
{
    const StripLayout layout = this->layout();
    // A copy, so that references into it hold even if a call to the owner below leads to a new
    // state_.
    const std::vector<StripItem> items = state_.items;

    // Everything that decides which buttons exist and where they lie. Three entries a, b and c at
    // offset 0 and height 24 give "0/3/122.0/24.0/a|b|c".
    std::string signature = std::to_string(offset_) + "/" + std::to_string(layout.capacity()) + "/"
        + signatureNumber(layout.width()) + "/" + signatureNumber(layout.height()) + "/";
    for (size_t k = 0; k < items.size(); ++k) {
        if (k > 0)
            signature += "|";
        signature += items[k].entry.id;
    }
    // The running state is not in the signature: it changes the labels, not the buttons.
    const auto label = [](const StripItem& item) {
        return QString::fromStdString(item.entry.name)
            + (item.running ? base::qtr(QT_TRANSLATE_NOOP("Tolvane", "，切换"))
                            : base::qtr(QT_TRANSLATE_NOOP("Tolvane", "，打开")));
    };
    // Same buttons, same places: only the texts are refreshed. The icon buttons stand first in
    // controls_, so n walks them in step with the visible slots. Keeping the buttons also leaves a
    // hover or a press in progress undisturbed.
    if (signature == controlSignature_) {
        size_t n = 0;
        for (int64_t i = 0; i < layout.capacity() && n < controls_.size(); ++i) {
            const int64_t k = offset_ + i;
            if (k < 0 || k >= static_cast<int64_t>(items.size()))
                continue;
            const QString text = label(items[static_cast<size_t>(k)]);
            StripActionButton* button = controls_[n++];
            // Set only on a change, so assistive technology isn't told of a new name on every push
            // of state.
            if (button->toolTip() != text) {
                button->setToolTip(text);
                button->setAccessibleName(text);
            }
            const QString description = stripItemDescription(items[static_cast<size_t>(k)]);
            if (button->accessibleDescription() != description)
                button->setAccessibleDescription(description);
        }
        return;
    }
    controlSignature_ = std::move(signature);

    // The button being clicked may be among these: retire them at once (out of the strip's
    // children, which the owner's snapshot lists) but delete them only later.
    for (StripActionButton* button : controls_) {
        // Emptied before hiding, so a leave event brought on by the hiding finds no closure to
        // run. The hover is ended by resetHover() below instead.
        button->clearActions();
        button->hide();
        button->setParent(nullptr);
        button->deleteLater();
    }
    controls_.clear();
    resetHover();

    // The closures hold this guarded pointer and copies of what they need, not references into
    // items, which is gone when this method returns.
    QPointer<StripView> self(this);
    for (int64_t i = 0; i < layout.capacity(); ++i) {
        const int64_t k = offset_ + i;
        if (k < 0 || k >= static_cast<int64_t>(items.size()))
            continue;
        const AppEntry& entry = items[static_cast<size_t>(k)].entry;
        const Rect slot = layout.app(i);
        StripActionButton* button = addButton(slot, label(items[static_cast<size_t>(k)]));
        button->setAccessibleDescription(stripItemDescription(items[static_cast<size_t>(k)]));
        button->tap = [self, entry] {
            if (self)
                self->actions_.launch(entry);
        };
        // Hover is kept as an entry index, k, not a slot index, which is what paintEvent compares
        // with. The slot goes to the owner along with the entry.
        button->enter = [self, k, entry, slot] {
            if (!self)
                return;
            self->hovered_ = k;
            self->update();
            self->actions_.beginHover(entry, slot);
        };
        button->leave = [self] {
            if (!self)
                return;
            self->hovered_ = -1;
            self->update();
            self->actions_.leaveHover();
        };
        // A middle-click starts another instance of a running application; on any other it is a click.
        button->middle = [self, entry] {
            if (!self)
                return;
            // Looked up when clicked: the running state isn't in the signature, so this button may
            // be older than the application's start or end. An entry no longer in the list is
            // simply launched.
            const auto& now = self->state_.items;
            const auto it =
                std::find_if(now.begin(), now.end(), [&](const StripItem& item) { return item.entry.id == entry.id; });
            if (it != now.end() && it->running)
                self->actions_.launchNew(entry);
            else
                self->actions_.launch(entry);
        };
        // Reads openCard at the moment the tip is due, so a card opened or closed without a
        // rebuild still counts.
        button->muteToolTip = [self, id = entry.id] { return self && self->state_.openCard == id; };
        button->context = [self, entry](QMouseEvent* event) {
            if (self)
                self->actions_.contextMenu(entry, event->globalPosition().toPoint());
        };
    }

    // The arrows and the manager have no card of their own, so entering one closes whichever is
    // open.
    const auto closeCard = [self] {
        if (self)
            self->actions_.closeCard();
    };
    if (layout.overflowing()) {
        StripActionButton* previous =
            addButton(layout.previous(), base::qtr(QT_TRANSLATE_NOOP("Tolvane", "向左滚动应用")));
        previous->tap = [self] {
            if (self)
                self->scrollBy(-1);
        };
        // Fixed for the button's life, which is enough: a change of offset changes the signature
        // and makes new buttons.
        previous->setEnabled(offset_ > 0);
        previous->enter = closeCard;

        StripActionButton* next = addButton(layout.next(), base::qtr(QT_TRANSLATE_NOOP("Tolvane", "向右滚动应用")));
        next->tap = [self] {
            if (self)
                self->scrollBy(1);
        };
        next->setEnabled(offset_ + layout.capacity() < layout.count());
        next->enter = closeCard;
    }
    StripActionButton* manager = addButton(layout.manager(), base::qtr(QT_TRANSLATE_NOOP("Tolvane", "所有应用与设置")));
    manager->tap = [self] {
        if (self)
            self->actions_.allMenu();
    };
    manager->enter = closeCard;

    // The ring keeps its position across a rebuild unless there are now fewer controls; then it
    // falls on the last one, the manager.
    if (keyFocus_ >= 0)
        keyFocus_ = std::min<int64_t>(keyFocus_, static_cast<int64_t>(controls_.size()) - 1);
    // New buttons are stacked on top of older children, so a running transition has to be lifted
    // above them again.
    if (scrollTransition_)
        scrollTransition_->raise();
}

// Small movements add up until they reach the threshold for their kind of device. The larger axis
// counts, the vertical one on a tie. The sign is turned round: a positive delta scrolls towards
// the first entry, a negative one towards the last.
void StripView::scrollWheel(double deltaX, double deltaY, bool precise)
{
    if (!layout().overflowing())
        return;
    const double delta = std::abs(deltaX) > std::abs(deltaY) ? deltaX : deltaY;
    accumulated_ -= delta;
    const double threshold = precise ? preciseThreshold : lineThreshold;
    if (std::abs(accumulated_) < threshold)
        return;
    const int64_t step = accumulated_ > 0 ? 1 : -1;
    // One step per event; whatever went past the threshold is dropped.
    accumulated_ = 0;
    scrollBy(step);
}

void StripView::scrollWheel(QWheelEvent* event)
{
    // Devices that report pixels scroll by distance; the others are measured in notches, so an
    // angle of 30 counts as a quarter of a line.
    const QPoint pixels = event->pixelDelta();
    if (!pixels.isNull()) {
        scrollWheel(pixels.x(), pixels.y(), true);
        return;
    }
    // A wheel notch is 120 eighths of a degree: one line.
    const QPoint angle = event->angleDelta();
    scrollWheel(angle.x() / 120.0, angle.y() / 120.0, false);
}

// Moves the row by step entries, stopping at either end, and animates between a picture of the old
// row and one of the new. The offset and the buttons change at once, so clicks during the
// animation already meet the new entries.
void StripView::scrollBy(int64_t step)
{
    const StripLayout layout = this->layout();
    // Steps arrive from the bridge too: saturate rather than overflow.
    int64_t moved = 0;
    if (__builtin_add_overflow(offset_, step, &moved))
        moved = step > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    // With 8 entries and 5 visible the offset runs from 0 to 3, so a step of 8 from offset 1 lands
    // on 3. At an end already, the method returns below with the card left open.
    const int64_t target = std::max<int64_t>(0, std::min(moved, layout.count() - layout.capacity()));
    if (target == offset_)
        return;

    actions_.closeCard();
    // Cleared before the first picture so that no hover tint is caught in it, and before
    // rebuildControls(), whose resetHover() then has nothing to report.
    hovered_ = -1;
    // Marks this step as the latest, so the completion of an earlier one is ignored by
    // finishScroll.
    const int64_t epoch = ++scrollEpoch_;
    removeTransition(scrollTransition_, false);
    scrollTransition_ = nullptr;

    // Taken after the old transition is gone: while scrollTransition_ is set, paintEvent leaves
    // the icons out and the picture would show an empty row.
    const QPixmap before = appSnapshot();
    const int64_t previousOffset = offset_;
    offset_ = target;
    rebuildControls();
    update();
    // Without a picture the row jumps to its new place without animation; offset and buttons are
    // already right.
    if (before.isNull())
        return;
    const QPixmap after = appSnapshot();
    if (after.isNull())
        return;

    auto* transition = new ScrollTransitionView(this);
    // Covers just the slots, the same area appSnapshot() takes, so the arrows and the manager stay
    // in view beside it.
    transition->setGeometry(toView(Rect {layout.leading(), 0, layout.slot() * static_cast<double>(layout.capacity()),
                                         static_cast<double>(height())})
                                .toRect());
    const auto makeImage = [transition](const QPixmap& image) {
        auto* view = new QLabel(transition);
        view->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The picture is fitted to the view, whatever size the pixmap came out at.
        view->setScaledContents(true);
        view->setPixmap(image);
        view->setGeometry(transition->rect());
        // A child widget has no opacity of its own, so the fade goes through an effect, which the
        // label then owns.
        auto* opacity = new QGraphicsOpacityEffect(view);
        view->setGraphicsEffect(opacity);
        return std::pair {view, opacity};
    };
    auto [outgoing, outgoingOpacity] = makeImage(before);
    auto [incoming, incomingOpacity] = makeImage(after);

    const bool reduceMotion = state_.reduceMotion;
    // Going to later entries, the new row enters from the right and the old one leaves to the
    // left; going back it is the reverse. With reduced motion the shift is 0 and only the
    // cross-fade remains.
    const int shift = reduceMotion ? 0
        : previousOffset < target  ? static_cast<int>(scrollShift)
                                   : -static_cast<int>(scrollShift);
    incoming->move(shift, 0);
    incomingOpacity->setOpacity(0);
    transition->show();
    transition->raise();
    // From here on paintEvent leaves the icons to the two pictures.
    scrollTransition_ = transition;
    ++scrollAnimationCount_;
    update();

    // Owned by the transition, so it goes with it and can be found there to be stopped.
    auto* group = new QParallelAnimationGroup(transition);
    const int duration = static_cast<int>(std::lround((reduceMotion ? reducedScrollDuration : scrollDuration) * 1000));
    const auto animate = [&](QObject* object, const char* property, const QVariant& from, const QVariant& to) {
        auto* animation = new QPropertyAnimation(object, property, group);
        animation->setDuration(duration);
        animation->setEasingCurve(easeOut());
        animation->setStartValue(from);
        animation->setEndValue(to);
        group->addAnimation(animation);
    };
    animate(outgoingOpacity, "opacity", 1.0, 0.0);
    animate(outgoing, "pos", QPoint(0, 0), QPoint(-shift, 0));
    animate(incomingOpacity, "opacity", 0.0, 1.0);
    animate(incoming, "pos", QPoint(shift, 0), QPoint(0, 0));
    // Carries its own epoch, to be compared with the latest when it ends.
    connect(group, &QAbstractAnimation::finished, this, [this, epoch] { finishScroll(epoch); });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void StripView::finishScroll(int64_t epoch)
{
    // A newer step (or the owner's stop) already replaced this transition.
    if (scrollEpoch_ != epoch)
        return;
    // The animations have ended, so nothing needs stopping. Clearing the pointer and repainting
    // brings the real icons back.
    removeTransition(scrollTransition_, false);
    scrollTransition_ = nullptr;
    update();
}

// Ends the animation at once, with the row already at its new offset. The epoch moves on first, so
// a completion that still arrives finds itself out of date.
void StripView::cancelScrollTransition()
{
    ++scrollEpoch_;
    removeTransition(scrollTransition_, true);
    scrollTransition_ = nullptr;
    update();
}

// Renders the slots alone, background included, as paintEvent draws them now. Null when there are
// no slots or the widget has no area. With overflow and 5 slots the area runs from x = 16 to x =
// 161.
QPixmap StripView::appSnapshot()
{
    const StripLayout layout = this->layout();
    if (layout.capacity() <= 0 || width() <= 0 || height() <= 0)
        return {};
    const QRect area = toView(Rect {layout.leading(), 0, layout.slot() * static_cast<double>(layout.capacity()),
                                    static_cast<double>(height())})
                           .toRect()
                           .intersected(rect());
    if (area.isEmpty())
        return {};
    return grab(area);
}

// Fades an arrow to 0.25 when there is nothing further that way, by the same tests that enable the
// scroll buttons in rebuildControls().
void StripView::paintChevrons(QPainter& painter, const StripLayout& layout, const QColor& label)
{
    const double m = height() / 2.0;
    const auto stroke = [&](std::initializer_list<QPointF> modelPoints, bool possible) {
        QPen pen(withAlpha(label, possible ? 0.8 : 0.25), 1.4);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        QPainterPath path;
        bool first = true;
        for (const QPointF& p : modelPoints) {
            // The points are given with y upwards, so they are turned over here by hand.
            const QPointF q(p.x(), height() - p.y());
            if (first)
                path.moveTo(q);
            else
                path.lineTo(q);
            first = false;
        }
        painter.drawPath(path);
    };
    stroke({{9, m + 4}, {4, m}, {9, m - 4}}, offset_ > 0);
    // Four points into the right control. With 5 slots that is 16 + 145 + 4 = 165, and the tip
    // lies at 170.
    const double x0 = layout.leading() + layout.slot() * static_cast<double>(layout.capacity()) + 4;
    stroke({{x0, m + 4}, {x0 + 5, m}, {x0, m - 4}}, offset_ + layout.capacity() < layout.count());
}

// Pulses when an entry wants attention that did not in the previous state, a newly added one
// included. One that goes on asking does not set it off again.
void StripView::startAttentionPulse(const StripState& previous)
{
    std::set<std::string> before;
    for (const StripItem& item : previous.items)
        if (item.wantsAttention())
            before.insert(item.entry.id);
    const bool newly = std::any_of(state_.items.begin(), state_.items.end(), [&](const StripItem& item) {
        return item.wantsAttention() && !before.contains(item.entry.id);
    });
    // With reduced motion paintAttention still shows its steady tint and dot.
    if (!newly || state_.reduceMotion)
        return;
    // A stopped animation doesn't emit finished, so the old one can't reset the members that the
    // new one is about to use.
    if (attentionAnimation_)
        attentionAnimation_->stop();
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(attentionPulseMs);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // Two soft swells, ending at rest.
        const double s = std::sin(value.toDouble() * 2 * M_PI);
        // The squared sine peaks at a quarter and three quarters of the way and is 0 at the start,
        // middle and end.
        attentionPulse_ = s * s;
        update();
    });
    connect(animation, &QAbstractAnimation::finished, this, [this] {
        attentionAnimation_ = nullptr;
        attentionPulse_ = 0;
        update();
    });
    attentionAnimation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Around the hit target that has the keyboard: the accent, drawn over everything but the brand mark.
void StripView::paintFocusRing(QPainter& painter, const Theme& theme)
{
    // Needs a valid keyFocus_: the caller rules out -1, and rebuildControls() keeps it within
    // controls_. The inset of 1.5 leaves the 2-point line half a point inside the button.
    const QRectF target = QRectF(controls_[static_cast<size_t>(keyFocus_)]->geometry()).adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setPen(QPen(theme.accent, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(target, 5, 5);
    painter.setPen(Qt::NoPen);
}

// Beneath the icon: the accent's ring where the files would open, a grey tint where they would not.
void StripView::paintDropTarget(QPainter& painter, const Theme& theme, const Rect& slot)
{
    const QRectF ring = toView(slot.insetBy(1, 1));
    if (!dropRefused_) {
        painter.setPen(QPen(theme.accent, 1.5));
        painter.setBrush(withAlpha(theme.accent, 0.22));
        // Half the pen's width, so the outer edge of the line lies on the ring's own rectangle.
        painter.drawRoundedRect(ring.adjusted(0.75, 0.75, -0.75, -0.75), 5, 5);
        painter.setPen(Qt::NoPen);
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(palette().color(QPalette::WindowText), 0.09));
    painter.drawRoundedRect(ring, 5, 5);
}

void StripView::paintRefusal(QPainter& painter, const Rect& icon)
{
    // Model y runs upwards, so icon.y is the bottom edge and the sign sits over the icon's lower
    // right corner.
    const QRectF sign = toView(Rect {icon.maxX() - 5, icon.y - 3, 9, 9});
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(countColor, 1.5));
    painter.drawEllipse(sign.adjusted(0.75, 0.75, -0.75, -0.75));
    // The inset of 2.2 ends the stroke inside the circle rather than at the corners of its square.
    painter.drawLine(sign.topRight() + QPointF(-2.2, 2.2), sign.bottomLeft() + QPointF(2.2, -2.2));
    painter.setPen(Qt::NoPen);
}

// Beneath the icon: a tint of the slot (swelling while it pulses) and a dot at the icon's corner.
void StripView::paintAttention(QPainter& painter, const Theme& theme, const Rect& slot, const Rect& icon)
{
    // Filling a translucent rounded path costs ten times a whole strip's drawing: the shape is
    // drawn once, opaque, and laid down with the opacity.
    const QRectF area = toView(slot.insetBy(1, 1));
    const qreal ratio = painter.device()->devicePixelRatioF();
    // In device pixels: a 29 by 24 slot less 1 on each side is 27 by 22, or 54 by 44 at a ratio of
    // 2. The slots are equal in size, so one picture serves them all until the size, the ratio or
    // the colour changes.
    const QSize pixels = (area.size() * ratio).toSize();
    if (attentionTint_.size() != pixels || attentionTint_.devicePixelRatio() != ratio
        || attentionTintColor_ != theme.orange) {
        attentionTint_ = QPixmap(pixels);
        attentionTint_.setDevicePixelRatio(ratio);
        attentionTint_.fill(Qt::transparent);
        QPainter tint(&attentionTint_);
        tint.setRenderHint(QPainter::Antialiasing);
        tint.setPen(Qt::NoPen);
        tint.setBrush(theme.orange);
        tint.drawRoundedRect(QRectF(QPointF(0, 0), area.size()), 5, 5);
        attentionTintColor_ = theme.orange;
    }
    // Multiplied in and then put back, so the dot and the later layers are not dimmed. The tint
    // goes from 0.22 at rest to 0.50 at the height of a swell.
    const qreal opacity = painter.opacity();
    painter.setOpacity(opacity * (0.22 + 0.28 * attentionPulse_));
    painter.drawPixmap(area.topLeft(), attentionTint_);
    painter.setOpacity(opacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.orange);
    painter.drawEllipse(toView(Rect {icon.x - 3, icon.maxY() - 2, 4, 4}));
}

// Above the icon: the progress bar beneath it and the count at its top right corner.
void StripView::paintBadge(QPainter& painter, const Theme& theme, const LauncherBadge& badge, const Rect& slot,
                           const Rect& icon)
{
    const QColor label = palette().color(QPalette::WindowText);
    painter.setPen(Qt::NoPen);
    if (badge.progress) {
        // In the gap under the icon: at a height of 24 the icon starts at y = 4, and the track
        // fills y = 2 to 4. A progress of 0.25 covers 4 of its 16 points.
        const Rect track {icon.x, 2, icon.width, 2};
        painter.setBrush(withAlpha(label, 0.25));
        painter.drawRoundedRect(toView(track), 1, 1);
        painter.setBrush(theme.accent);
        painter.drawRoundedRect(toView(Rect {track.x, track.y, track.width * *badge.progress, track.height}), 1, 1);
    }
    if (badge.count) {
        const QString text = QString::fromStdString(launcherCountText(*badge.count));
        // Made once: a font's metrics cost more than the badge's drawing.
        if (!countFont_) {
            QFont font = this->font();
            font.setPixelSize(8);
            font.setBold(true);
            countFont_.emplace(font);
        }
        painter.setFont(*countFont_);
        // Laid out once per text: shaping costs more than the rest of the strip's drawing.
        auto [shaped, fresh] = countTexts_.try_emplace(text, text);
        // Prepared with the same font the painter has set, otherwise the layout would be done
        // again when drawn. The texts are kept until the font changes.
        if (fresh) {
            shaped->second.setTextFormat(Qt::PlainText);
            shaped->second.prepare(QTransform(), *countFont_);
        }
        const QSizeF textSize = shaped->second.size();
        const double textWidth = textSize.width();
        const double height = 10;
        // Never narrower than it is high, so a single digit sits in a circle. A text 12 wide gives
        // a pill of 16.
        const double width = std::max(height, textWidth + 4);
        // Over the icon's top right corner, kept inside the slot.
        const double x = std::min(icon.maxX() + 4 - width, slot.maxX() - width);
        const QRectF pill = toView(Rect {x, slot.maxY() - height, width, height});
        painter.setBrush(countColor);
        painter.drawRoundedRect(pill, height / 2, height / 2);
        painter.setPen(Qt::white);
        // Static text is placed by its top left corner, so half its size is taken off to centre
        // it.
        painter.drawStaticText(pill.center() - QPointF(textSize.width() / 2, textSize.height() / 2), shaped->second);
        painter.setPen(Qt::NoPen);
    }
}

// Paints from back to front: background, the slots with their icons, arrows, focus ring, brand
// mark. Within a slot the hover, attention and drop tints come before the icon, and the running
// dot, badge and refusal sign after it. It reads state and changes none but the drawing caches.
void StripView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const StripLayout layout = this->layout();
    const QPalette& palette = this->palette();
    const QColor label = palette.color(QPalette::WindowText);
    const Theme theme = themeFor(palette);
    const Rect bounds {0, 0, static_cast<double>(width()), static_cast<double>(height())};

    if (state_.centered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(palette.color(QPalette::Window), 0.92));
        painter.drawRoundedRect(toView(bounds.insetBy(0, 0.5)), 5, 5);
    } else {
        // The status window's own button lies beneath: nothing of it may show through.
        painter.fillRect(rect(), palette.color(QPalette::Window));
    }

    // During a scroll the two pictures above show the row; icons drawn here as well would show
    // through their fade.
    if (!scrollTransition_) {
        const std::vector<StripItem>& items = state_.items;
        for (int64_t i = 0; i < layout.capacity(); ++i) {
            const int64_t k = offset_ + i;
            if (k < 0 || k >= static_cast<int64_t>(items.size()))
                continue;
            const StripItem& item = items[static_cast<size_t>(k)];
            const Rect slot = layout.app(i);
            if (hovered_ == k) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(withAlpha(label, 0.09));
                painter.drawRoundedRect(toView(slot.insetBy(1, 1)), 5, 5);
            }
            if (item.wantsAttention())
                paintAttention(painter, theme, slot, layout.icon(i));
            if (dropTarget_ == k)
                paintDropTarget(painter, theme, slot);
            if (!item.icon.isNull()) {
                // Asked for at the screen's pixel ratio to stay sharp, then fitted to the 16-point
                // square, since an icon may hand back a smaller pixmap than requested.
                const QPixmap pixmap = item.icon.pixmap(QSize(int(StripLayout::iconSide), int(StripLayout::iconSide)),
                                                        painter.device()->devicePixelRatioF());
                painter.drawPixmap(toView(layout.icon(i)), pixmap, QRectF(pixmap.rect()));
            }
            if (item.running) {
                painter.setPen(Qt::NoPen);
                // The accent marks the frontmost application; the others that are running get a
                // muted dot.
                painter.setBrush(item.active ? theme.accent : withAlpha(label, 0.6));
                painter.drawEllipse(toView(Rect {slot.midX() - 1, 0.5, 2, 2}));
            }
            if (item.badge.progress || item.badge.count)
                paintBadge(painter, theme, item.badge, slot, layout.icon(i));
            if (dropTarget_ == k && dropRefused_)
                paintRefusal(painter, layout.icon(i));
        }
    }

    if (layout.overflowing())
        paintChevrons(painter, layout, label);

    if (keyFocus_ >= 0 && hasFocus())
        paintFocusRing(painter, theme);

    const Rect manager = layout.manager();
    Brand::drawMark(painter, toView(Rect {manager.midX() - 9, bounds.midY() - 9, 18, 18}), withAlpha(label, 0.85));
}

namespace {

// Keeps the order of the drag and leaves out links that are not local files. An empty result means
// the drag has nothing the strip could open.
std::vector<std::string> localFiles(const QMimeData* data)
{
    std::vector<std::string> files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files.push_back(url.toLocalFile().toStdString());
    return files;
}

} // namespace

// Finds the entry under the pointer, records it with the owner's answer for the painter, and
// returns whether a drop here would be taken. It repaints only when target or answer changes, as
// move events come in a stream.
bool StripView::trackDrag(QDropEvent* event)
{
    int64_t target = -1;
    const StripLayout layout = this->layout();
    // During a scroll the pictures don't match the slots, so no entry is a target.
    if (!scrollTransition_ && !localFiles(event->mimeData()).empty()) {
        for (int64_t i = 0; i < layout.capacity(); ++i) {
            const int64_t k = offset_ + i;
            if (k < static_cast<int64_t>(state_.items.size()) && toView(layout.app(i)).contains(event->position()))
                target = k;
        }
    }
    // The owner is asked only about a real entry; between or beside the icons there is no target
    // and no refusal.
    const bool refused = target >= 0 && !actions_.acceptsFiles(state_.items[static_cast<size_t>(target)].entry);
    if (target != dropTarget_ || refused != dropRefused_) {
        dropTarget_ = target;
        dropRefused_ = refused;
        update();
    }
    return target >= 0 && !refused;
}

void StripView::dragEnterEvent(QDragEnterEvent* event)
{
    // Taken for the whole strip, so moving from icon to icon is followed; each position answers for itself.
    if (localFiles(event->mimeData()).empty()) {
        event->ignore();
        return;
    }
    event->accept();
    dragMoveEvent(event);
}

void StripView::dragMoveEvent(QDragMoveEvent* event)
{
    if (trackDrag(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void StripView::dragLeaveEvent(QDragLeaveEvent*)
{
    dropTarget_ = -1;
    dropRefused_ = false;
    update();
}

void StripView::dropEvent(QDropEvent* event)
{
    // Judged again at the point of release. True means dropTarget_ holds a valid index, which is
    // copied before the highlight is cleared.
    const bool takes = trackDrag(event);
    const int64_t target = dropTarget_;
    dropTarget_ = -1;
    dropRefused_ = false;
    update();
    if (!takes) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    actions_.openFiles(state_.items[static_cast<size_t>(target)].entry, localFiles(event->mimeData()));
}

// The way in for the keyboard. The window's refusal of focus is lifted before it asks to be
// activated, and the ring starts on the first control: the first icon, or the manager when there
// are no entries.
void StripView::focusFromKeyboard()
{
    setFocusPolicy(Qt::StrongFocus);
    // The strip's window never takes the keyboard from a click; asked for it, it does until it loses it.
    if (QWindow* handle = window()->windowHandle()) {
        handle->setFlag(Qt::WindowDoesNotAcceptFocus, false);
        handle->requestActivate();
    }
    window()->activateWindow();
    takeKeyboardFocus(window());
    setFocus(Qt::ShortcutFocusReason);
    keyFocus_ = controls_.empty() ? -1 : 0;
    update();
}

// Moves the ring to a position in controls_, held to its ends. With 8 entries and 5 visible,
// positions 0 to 4 are icons, 5 and 6 the arrows and 7 the manager.
void StripView::moveKeyboardFocus(int64_t to)
{
    const int64_t last = static_cast<int64_t>(controls_.size()) - 1;
    if (last < 0)
        return;
    to = std::clamp<int64_t>(to, 0, last);
    // Past the visible icons the strip scrolls when it can, and the ring stays at the edge.
    const StripLayout layout = this->layout();
    const int64_t icons = std::min<int64_t>(layout.capacity(), layout.count() - offset_);
    if (keyFocus_ >= 0 && keyFocus_ < icons) {
        if (to < keyFocus_ && keyFocus_ == 0 && offset_ > 0) {
            scrollBy(-1);
            to = 0;
        } else if (to > keyFocus_ && keyFocus_ == icons - 1 && offset_ + layout.capacity() < layout.count()) {
            // From position 4 at offset 0, Right scrolls to offset 1 and the ring stays at 4, now
            // on the next entry. At offset 3 no entries are left, and Right goes on to the arrow
            // at 5.
            scrollBy(1);
            to = keyFocus_;
        }
    }
    // Scrolling has rebuilt the buttons, so the bound is taken from the present list.
    keyFocus_ = std::clamp<int64_t>(to, 0, static_cast<int64_t>(controls_.size()) - 1);
    update();
}

void StripView::keyPressEvent(QKeyEvent* event)
{
    // Without a ring position the keys are not the strip's to handle.
    if (keyFocus_ < 0 || controls_.empty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Used only by the cases that don't scroll first, because scrolling replaces the buttons.
    StripActionButton* button = controls_[static_cast<size_t>(keyFocus_)];
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        moveKeyboardFocus(keyFocus_ - 1);
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        moveKeyboardFocus(keyFocus_ + 1);
        break;
    case Qt::Key_Home:
        if (offset_ > 0)
            scrollBy(-offset_);
        moveKeyboardFocus(0);
        break;
    case Qt::Key_End:
        // More than could be needed; scrollBy stops at the last page. With nothing left to scroll
        // to, the ring can then go straight to the manager.
        scrollBy(layout().count());
        moveKeyboardFocus(static_cast<int64_t>(controls_.size()) - 1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // An arrow's action scrolls and so retires this very button; the deferred deletion keeps
        // it alive until the call returns.
        if (button->isEnabled())
            button->invokeAction();
        break;
    case Qt::Key_Menu:
        button->showContextMenu();
        break;
    case Qt::Key_F10:
        if (event->modifiers() & Qt::ShiftModifier)
            button->showContextMenu();
        else
            QWidget::keyPressEvent(event);
        break;
    case Qt::Key_Escape:
        // Cleared first, so the loss of focus that follows repaints without a ring. The window
        // refuses the keyboard again before the owner is asked to give it back.
        keyFocus_ = -1;
        clearFocus();
        setFocusPolicy(Qt::NoFocus);
        if (QWindow* handle = window()->windowHandle())
            handle->setFlag(Qt::WindowDoesNotAcceptFocus, true);
        update();
        actions_.returnFocus();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void StripView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // Only when the whole window has lost the keyboard; focus moving within it leaves the flag
    // alone. The ring's position is kept, but paintEvent draws it only while the strip has focus.
    if (QWindow* handle = window()->windowHandle(); handle && !window()->isActiveWindow())
        handle->setFlag(Qt::WindowDoesNotAcceptFocus, true);
    update();
}

void StripView::enterEvent(QEnterEvent*) { pointerInside_ = true; }

// Moving onto one of the strip's own buttons doesn't count as leaving, so this runs when the
// pointer is off the whole strip.
void StripView::leaveEvent(QEvent*)
{
    pointerInside_ = false;
    hovered_ = -1;
    update();
    actions_.leaveHover();
    // Entry changes held back while the pointer was over the strip land now.
    if (state_.pendingRefresh)
        actions_.refresh();
}

void StripView::wheelEvent(QWheelEvent* event)
{
    // Accepted even when all icons fit, so the wheel doesn't pass on to the parent.
    event->accept();
    scrollWheel(event);
}

bool StripView::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::FontChange) {
        // Both depend on the widget's font: the badge font is derived from it, and the prepared
        // texts were laid out with that.
        countFont_.reset();
        countTexts_.clear();
    }
    // Moved into the status window or the centred panel: rebuild the hit targets there.
    if (event->type() == QEvent::ParentChange && parentWidget()) {
        // A built signature has slashes in it, so an empty one can't match and the rebuild is a
        // full one.
        controlSignature_.clear();
        rebuildControls();
    }
    return handled;
}

} // namespace tabulo
