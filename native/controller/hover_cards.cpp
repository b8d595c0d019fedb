// Hover cards: the delayed opening and closing, the card panel and its placement, and `capture`.
#include <chrono>
#include "base/i18n.h"
#include <thread>

#include <QBuffer>
#include <QCursor>
#include <QDir>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSaveFile>
#include <QScreen>
#include <QToolTip>

#include "native/controller/card_placement.h"
#include "native/controller/controller_impl.h"
#include "native/platform/appearance.h"
#include "native/platform/compositing.h"
#include "native/preview/screen_capture_access.h"
#include "native/preview/rounded_region.h"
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
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                               | Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint),
          margin_(composited ? 12 : 0)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_X11NetWmWindowTypePopupMenu);
        setGeometry(0, 0, int(PreviewLayout::width), 162);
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

// Screenshots can show other applications' windows: they are the owner's alone.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.setPermissions(ownerOnly);
    return file.commit() && QFile::setPermissions(path, ownerOnly);
}

bool writePng(const QString& path, const QImage& image)
{
    if (image.isNull())
        return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "PNG") && writeFile(path, bytes);
}

bool writePng(const QString& path, const QPixmap& pixmap) { return writePng(path, pixmap.toImage()); }

} // namespace

void NativeController::Impl::beginHover(const AppEntry& entry, const Rect& slot)
{
    hoverJob.reset();
    cardHideJob.reset();
    if (cardID && *cardID == entry.id)
        return;
    closeCard();
    if (!platform.scheduler)
        return;
    hoverJob = platform.scheduler->after(openDelay, [this, entry, slot] { showCard(entry, slot); });
}

void NativeController::Impl::leaveHover()
{
    hoverJob.reset();
    cardHideJob.reset();
    scheduleCardHide();
}

void NativeController::Impl::scheduleCardHide()
{
    if (!platform.scheduler)
        return;
    cardHideJob = platform.scheduler->after(closeGrace, [this] {
        const QPoint pointer = QCursor::pos();
        if (card && card->isVisible() && panelOf(card)->cardRect().contains(pointer))
            return;
        // Still where the card was before it shrank: looked at again until the pointer moves off.
        if (card && cardHold && cardHold->contains(pointer)) {
            scheduleCardHide();
            return;
        }
        closeCard();
    });
}

std::optional<CardAnchor> NativeController::Impl::anchorFor(const Rect& slot) const
{
    if (!strip || !strip->window() || strip->window() == strip.get() || !platform.screens)
        return std::nullopt;
    const Rect local = flipped(slot, strip->height());
    const QPoint topLeft = strip->mapToGlobal(QPoint(int(local.x), int(local.y)));
    const Rect icon = modelFromQt(QRectF(topLeft.x(), topLeft.y(), slot.width, slot.height), platform.screens->primaryHeight());
    return cardAnchor(icon, platform.screens->screens(), platform.screens->mainScreen());
}

void NativeController::Impl::placeCard(PointSize size)
{
    if (!card || !platform.screens)
        return;
    const Rect frame = cardFrame(anchor, size.width, size.height);
    const QRect next = qtFromModel(frame, platform.screens->primaryHeight()).toRect();
    const QRect before = panelOf(card)->cardRect();
    if (card->isVisible() && next.height() < before.height() && before.contains(QCursor::pos()))
        cardHold = cardHold ? cardHold->united(before) : before;
    panelOf(card)->setCardRect(next);
    card->update();
}

void NativeController::Impl::showCard(const AppEntry& entry, const Rect& slot)
{
    std::optional<CardAnchor> a = anchorFor(slot);
    if (!a)
        return;
    anchor = *a;

    auto panel = std::make_unique<CardPanel>(compositingManagerRunning());
    const RunningApp* match = runningMatch(entry);
    std::optional<int32_t> pid;
    bool active = false;
    if (match) {
        pid = match->processIdentifier;
        active = appRunning(entry).value_or(StripRunningApp {}).active;
    }
    PreviewServices services {platform.windowServer, platform.worker.get(), platform.scheduler.get(), platform.screenAccess, reduceMotion()};
    services.images = &windowImages;
    if (pid && platform.workspace) {
        Workspace* workspace = platform.workspace.get();
        // The card lists exactly the windows the strip counts for the application.
        services.applicationWindows = [workspace, app = *pid] { return workspace->windowsOf(app); };
    }
    PreviewCallbacks callbacks;
    // The controller owns the card, so the card's callbacks never outlive it.
    callbacks.open = [this, entry] { launchEntry(entry); };
    callbacks.entered = [this] {
        cardHideJob.reset();
        cardHold.reset();
    };
    callbacks.left = [this] { leaveHover(); };
    callbacks.requestPermission = [this] { emit({{"kind", "screenPermission"}}); };
    callbacks.relaunch = [this] { emit({{"kind", "relaunch"}}); };
    QPointer<QWidget> weakPanel(panel.get());
    callbacks.resizeCard = [this, weakPanel](PointSize size) {
        if (weakPanel && weakPanel == card)
            placeCard(size);
    };
    auto* preview = new WindowPreview(std::move(services), QString::fromStdString(entry.name), icon(entry), pid, active,
                                      std::move(callbacks));
    preview->setParent(panel.get());
    preview->move(panel->margin(), panel->margin());

    preview->setOpaque(panel->margin() == 0);
    applyAppearance(panel.get(), appearance);
    card = panel.release();
    cardPreview = preview;
    cardID = entry.id;
    placeCard({double(preview->width()), double(preview->height())});
    // The icon's tool tip would cover the card's header.
    QToolTip::hideText();
    card->show();
    card->raise();
    preview->start();
}

void NativeController::Impl::closeCard()
{
    hoverJob.reset();
    cardHideJob.reset();
    if (card) {
        if (cardPreview)
            cardPreview->stop();
        card->hide();
        // Deleted later: the close may come from a click inside the card itself.
        card->deleteLater();
    }
    card = nullptr;
    cardPreview = nullptr;
    cardID.reset();
    cardHold.reset();
}

void NativeController::Impl::hoverAt(int64_t index)
{
    if (!strip || index < 0 || index >= static_cast<int64_t>(visibleEntries.size()))
        return;
    closeCard();
    showCard(visibleEntries[static_cast<size_t>(index)], strip->layout().app(index - strip->offset()));
}

void NativeController::Impl::previewStep(int64_t step)
{
    if (card && cardPreview)
        cardPreview->select(step);
}

void NativeController::Impl::screenAccessConfirmed()
{
    if (card && cardPreview)
        cardPreview->start();
}

void NativeController::Impl::cardSnapshot(nlohmann::json& out) const
{
    out["card"] = cardID.value_or("");
    out["cardWindowID"] = 0;
    out["cardFrame"] = rectJson(0, 0, 0, 0);
    out["preview"] = nlohmann::json::object();
    if (!card)
        return;
    const QRect g = panelOf(card)->cardRect();
    const QScreen* screen = card->screen();
    const double screenTop = screen ? screen->geometry().top() : 0;
    out["cardWindowID"] = card->internalWinId() ? uint64_t(card->internalWinId()) : 0;
    out["cardFrame"] = rectJson(g.x(), g.top() - screenTop, g.width(), g.height());
    if (cardPreview)
        out["preview"] = cardPreview->report();
}

void NativeController::Impl::capture(const std::string& directory)
{
    const QString dir = QString::fromStdString(directory);
    if (strip)
        writePng(QDir(dir).filePath("strip.png"), strip->grab());
    if (card && cardPreview)
        writePng(QDir(dir).filePath("card.png"), cardPreview->grab());
    QWidget* settingsWindow = settings.window();
    if (!settingsWindow)
        return;
    writePng(QDir(dir).filePath("settings.png"), settingsWindow->grab());
    if (!platform.screenAccess || !platform.screenAccess->granted() || !platform.worker || !platform.windowServer || !settingsWindow->isVisible())
        return;
    // The real screen image, at twice the window's size, replaces the rendering once the worker has it.
    const uint32_t id = uint32_t(settingsWindow->winId());
    const int w = settingsWindow->width() * 2;
    const int h = settingsWindow->height() * 2;
    platform.worker->submit([server = platform.windowServer, id, w, h, dir]() -> Worker::Completion {
        WindowCapture shot = server->capture(id, w, h);
        // Just redirected off screen, the window is drawn anew first: waited for, a second at most.
        for (int i = 0; i < 20 && !shot.error && shot.noImage == NoImage::notReady; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            shot = server->capture(id, w, h);
        }
        server->release();
        if (!shot.error && shot.noImage == NoImage::hidden)
            shot.error = CaptureError {base::translated(QT_TRANSLATE_NOOP("Tolvane", "窗口不在屏幕上，无法读取")), false};
        return [shot = std::move(shot), dir] {
            if (shot.error) {
                writeFile(QDir(dir).filePath("capture-error.txt"), QByteArray::fromStdString(shot.error->message));
                return;
            }
            if (!writePng(QDir(dir).filePath("settings.png"), shot.image))
                writeFile(QDir(dir).filePath("capture-error.txt"), QByteArrayLiteral("无法写入 settings.png"));
        };
    }, [dir](const std::string& error) { writeFile(QDir(dir).filePath("capture-error.txt"), QByteArray::fromStdString(error)); });
}

} // namespace tabulo
