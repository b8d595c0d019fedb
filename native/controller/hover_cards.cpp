// Hover cards: the delayed opening and closing, the card panel and its placement.
#include "native/controller/hover_cards.h"

#include <QCursor>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QToolTip>

#include "native/controller/controller_platform.h"
#include "native/platform/appearance.h"
#include "native/platform/compositing.h"
#include "native/platform/desktop_surfaces.h"
#include "native/platform/geometry.h"
#include "native/preview/rounded_region.h"
#include "native/preview/screen_capture_access.h"
#include "native/preview/window_preview.h"

namespace tabulo {
namespace {

constexpr double openDelay = 0.45;
constexpr double closeGrace = 0.25;

nlohmann::json rectJson(double x, double y, double width, double height)
{
    return {{"x", x}, {"y", y}, {"width", width}, {"height", height}};
}

// A floating, never-activating panel; its only child is the preview, which sizes it. With a
// compositing manager it draws its own soft shadow in a margin around the card (compositors
// leave translucent windows unshadowed); without one it has no margin and a rounded mask.
class CardPanel final : public QWidget {
public:
    explicit CardPanel(bool composited)
        : QWidget(nullptr,
                  Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                      | Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint)
        , margin_(composited ? 12 : 0)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_X11NetWmWindowTypePopupMenu);
        setGeometry(0, 0, int(PreviewLayout::width), 162);
        hostOnDesktop(this, SurfaceRole::Card);
    }

    int margin() const { return margin_; }
    // The card itself, in screen coordinates: the panel without its shadow margin.
    QRect cardRect() const { return frameGeometry().adjusted(margin_, margin_, -margin_, -margin_); }
    void setCardRect(const QRect& r) { setGeometry(r.adjusted(-margin_, -margin_, margin_, margin_)); }

protected:
    // Without a compositing manager the translucent corners would show black: cut them off.
    void resizeEvent(QResizeEvent*) override
    {
        if (!margin_)
            setMask(roundedRegion(rect(), 13));
    }
    void paintEvent(QPaintEvent*) override
    {
        if (!margin_)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(rect()).adjusted(margin_, margin_, -margin_, -margin_);
        QPainterPath inside;
        inside.addRoundedRect(card, 13, 13);
        QPainterPath all;
        all.addRect(QRectF(rect()));
        painter.setClipPath(all.subtracted(inside));
        painter.setPen(Qt::NoPen);
        // Rings of faint black, darker towards the card and a little lower, read as a soft shadow.
        for (int i = margin_; i >= 1; --i) {
            QPainterPath ring;
            ring.addRoundedRect(card.adjusted(-i, -i + 2, i, i + 2), 13 + i, 13 + i);
            painter.setBrush(QColor(0, 0, 0, 5));
            painter.drawPath(ring);
        }
    }

private:
    int margin_;
};

CardPanel* panelOf(const QPointer<QWidget>& card) { return static_cast<CardPanel*>(card.data()); }

} // namespace

HoverCards::HoverCards(const ControllerPlatform& platform, EventSink emit, Hooks hooks)
    : platform_(platform)
    , emit_(std::move(emit))
    , hooks_(std::move(hooks))
{
}

HoverCards::~HoverCards() { close(); }

void HoverCards::beginHover(const AppEntry& entry, const Rect& slot)
{
    hoverJob_.reset();
    hideJob_.reset();
    if (!openID_.empty() && openID_ == entry.id)
        return;
    close();
    if (!platform_.scheduler)
        return;
    hoverJob_ = platform_.scheduler->after(openDelay, [this, entry, slot] { show(entry, slot); });
}

void HoverCards::leaveHover()
{
    hoverJob_.reset();
    hideJob_.reset();
    scheduleHide();
}

void HoverCards::scheduleHide()
{
    if (!platform_.scheduler)
        return;
    hideJob_ = platform_.scheduler->after(closeGrace, [this] {
        const QPoint pointer = QCursor::pos();
        if (card_ && card_->isVisible() && panelOf(card_)->cardRect().contains(pointer))
            return;
        // Still where the card was before it shrank: looked at again until the pointer moves off.
        if (card_ && hold_ && hold_->contains(pointer)) {
            scheduleHide();
            return;
        }
        close();
    });
}

std::optional<CardAnchor> HoverCards::anchorFor(const Rect& slot) const
{
    QWidget* view = anchorView_;
    if (!view || !view->window() || view->window() == view || !platform_.screens)
        return std::nullopt;
    const Rect local = flipped(slot, view->height());
    const QPoint topLeft = view->mapToGlobal(QPoint(int(local.x), int(local.y)));
    const Rect icon =
        modelFromQt(QRectF(topLeft.x(), topLeft.y(), slot.width, slot.height), platform_.screens->primaryHeight());
    return cardAnchor(icon, platform_.screens->screens(), platform_.screens->mainScreen());
}

void HoverCards::place(PointSize size)
{
    if (!card_ || !platform_.screens)
        return;
    const Rect frame = cardFrame(anchor_, size.width, size.height);
    // The preview rounded its size already: only the position is rounded here, so that the
    // panel is exactly as tall as the preview it holds.
    const QRectF at = qtFromModel(frame, platform_.screens->primaryHeight());
    const QRect next(QPoint(qRound(at.x()), qRound(at.y())), QSize(qRound(size.width), qRound(size.height)));
    const QRect before = panelOf(card_)->cardRect();
    if (card_->isVisible() && next.height() < before.height() && before.contains(QCursor::pos()))
        hold_ = hold_ ? hold_->united(before) : before;
    panelOf(card_)->setCardRect(next);
    card_->update();
}

void HoverCards::show(const AppEntry& entry, const Rect& slot)
{
    std::optional<CardAnchor> a = anchorFor(slot);
    if (!a)
        return;
    anchor_ = *a;

    auto panel = std::make_unique<CardPanel>(compositingManagerRunning());
    const CardSubject subject = hooks_.describe ? hooks_.describe(entry) : CardSubject {};
    PreviewServices services {platform_.windowServer, platform_.worker.get(), platform_.scheduler.get(),
                              platform_.screenAccess, platform_.motion && platform_.motion->reduceMotion()};
    services.images = &windowImages_;
    services.desktop = hooks_.desktop;
    PreviewCallbacks callbacks;
    // The cards own the card, so the card's callbacks never outlive them.
    callbacks.open = [this, entry] {
        if (hooks_.open)
            hooks_.open(entry);
    };
    callbacks.entered = [this] {
        hideJob_.reset();
        hold_.reset();
    };
    callbacks.left = [this] { leaveHover(); };
    callbacks.requestPermission = [this] { emit_({{"kind", "screenPermission"}}); };
    callbacks.relaunch = [this] { emit_({{"kind", "relaunch"}}); };
    QPointer<QWidget> weakPanel(panel.get());
    callbacks.resizeCard = [this, weakPanel](PointSize size) {
        if (weakPanel && weakPanel == card_)
            place(size);
    };
    auto* preview = new WindowPreview(std::move(services), QString::fromStdString(entry.name), subject.icon,
                                      subject.processIdentifier, subject.active, std::move(callbacks));
    preview->setParent(panel.get());
    preview->move(panel->margin(), panel->margin());

    preview->setOpaque(panel->margin() == 0);
    applyAppearance(panel.get(), appearance_);
    card_ = panel.release();
    preview_ = preview;
    openID_ = entry.id;
    place({double(preview->width()), double(preview->height())});
    // The icon's tool tip would cover the card's header.
    QToolTip::hideText();
    card_->show();
    card_->raise();
    preview->start();
    if (hooks_.changed)
        hooks_.changed();
}

void HoverCards::close()
{
    hoverJob_.reset();
    hideJob_.reset();
    const bool wasOpen = card_ || !openID_.empty();
    if (card_) {
        if (preview_)
            preview_->stop();
        card_->hide();
        // Deleted later: the close may come from a click inside the card itself.
        card_->deleteLater();
    }
    card_ = nullptr;
    preview_ = nullptr;
    openID_.clear();
    hold_.reset();
    if (wasOpen && hooks_.changed)
        hooks_.changed();
}

QWidget* HoverCards::preview() const { return card_ ? preview_.data() : nullptr; }

void HoverCards::previewStep(int64_t step)
{
    if (card_ && preview_)
        preview_->select(step);
}

void HoverCards::screenAccessConfirmed()
{
    if (card_ && preview_)
        preview_->start();
}

void HoverCards::report(nlohmann::json& out) const
{
    out["card"] = openID_;
    out["cardWindowID"] = 0;
    out["cardFrame"] = rectJson(0, 0, 0, 0);
    out["preview"] = nlohmann::json::object();
    if (!card_)
        return;
    const QRect g = panelOf(card_)->cardRect();
    const QScreen* screen = card_->screen();
    const double screenTop = screen ? screen->geometry().top() : 0;
    out["cardWindowID"] = card_->internalWinId() ? uint64_t(card_->internalWinId()) : 0;
    out["cardFrame"] = rectJson(g.x(), g.top() - screenTop, g.width(), g.height());
    if (preview_)
        out["preview"] = preview_->report();
}

} // namespace tabulo
