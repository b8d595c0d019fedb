// Hosted windows: layer panels at the top of an output and popups beside them, drawn into shared memory.
#include "native/platform/wayland/wayland_surface.h"

#include <algorithm>
#include <cstring>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTimer>

#include <wayland-client.h>

#include "native/platform/session.h"
#include "native/platform/wayland/layer_placement.h"
#include "native/platform/wayland/shm_buffer.h"
#include "native/platform/wayland/wayland_connection.h"
#include "native/platform/wayland/wayland_input.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace tabulo {

void hostOnDesktop(QWidget* window, SurfaceRole role)
{
    if (!window || !waylandSession() || wayland::HostedWindow::forWindow(window))
        return;
    auto connection = wayland::WaylandConnection::shared();
    if (!connection || !connection->layerShell() || !connection->shm() || !connection->compositor())
        return;
    // Parented to the window: it goes with it.
    new wayland::HostedWindow(std::move(connection), window, role);
}

namespace wayland {
namespace {

// How long a surface made again may wait for the pointer before the window counts as left.
constexpr int replaceEnterWait = 150;

std::vector<HostedWindow*>& hosts()
{
    static std::vector<HostedWindow*> all;
    return all;
}

// Qt's tool tips are windows of Qt's own, with nothing on the compositor to sit beside: kept
// off our surfaces rather than opened as stray windows.
class ToolTipFilter final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        return HostedWindow::forWindow(static_cast<QWidget*>(watched)->window()) != nullptr;
    }
};

void layerConfigure(void* data, zwlr_layer_surface_v1*, uint32_t serial, uint32_t width, uint32_t height)
{
    static_cast<HostedWindow*>(data)->layerConfigured(serial, width, height);
}
void layerClosed(void* data, zwlr_layer_surface_v1*) { static_cast<HostedWindow*>(data)->layerClosed(); }
const zwlr_layer_surface_v1_listener layerListener {layerConfigure, layerClosed};

void bandConfigure(void* data, zwlr_layer_surface_v1*, uint32_t serial, uint32_t, uint32_t)
{
    static_cast<HostedWindow*>(data)->bandConfigured(serial);
}
void bandClosed(void*, zwlr_layer_surface_v1*) { }
const zwlr_layer_surface_v1_listener bandListener {bandConfigure, bandClosed};

void xdgSurfaceConfigure(void* data, xdg_surface*, uint32_t serial)
{
    static_cast<HostedWindow*>(data)->popupConfigured(serial);
}
const xdg_surface_listener xdgSurfaceListener {xdgSurfaceConfigure};

void popupConfigure(void*, xdg_popup*, int32_t, int32_t, int32_t, int32_t) { }
void popupDone(void* data, xdg_popup*) { static_cast<HostedWindow*>(data)->popupDismissed(); }
void popupRepositioned(void*, xdg_popup*, uint32_t) { }
const xdg_popup_listener popupListener {popupConfigure, popupDone, popupRepositioned};

} // namespace

HostedWindow::HostedWindow(std::shared_ptr<WaylandConnection> connection, QWidget* window, SurfaceRole role)
    : QObject(window)
    , connection_(std::move(connection))
    , window_(window)
    , role_(role)
{
    static QPointer<ToolTipFilter> toolTips;
    if (!toolTips && qApp) {
        toolTips = new ToolTipFilter;
        toolTips->setParent(qApp);
        qApp->installEventFilter(toolTips);
    }
    hosts().push_back(this);
    // Qt keeps the window "shown" for painting and events, but never puts it on screen itself.
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->installEventFilter(this);
    outputsObserver_ = connection_->addOutputsObserver([this] { outputsChanged(); });
    if (window->isVisible())
        map();
}

HostedWindow::~HostedWindow()
{
    connection_->removeOutputsObserver(outputsObserver_);
    // The window is being destroyed with its children: no leave events into it now.
    pointerInside_ = false;
    hovered_.clear();
    grab_ = nullptr;
    unmap();
    std::erase(hosts(), this);
}

HostedWindow* HostedWindow::forSurface(wl_surface* surface)
{
    for (HostedWindow* h : hosts())
        if (h->surface_ == surface)
            return h;
    return nullptr;
}

HostedWindow* HostedWindow::forWindow(const QWidget* window)
{
    for (HostedWindow* h : hosts())
        if (h->window_ == window)
            return h;
    return nullptr;
}

HostedWindow* HostedWindow::openMenu()
{
    HostedWindow* open = nullptr;
    for (HostedWindow* h : hosts())
        if (h->role_ == SurfaceRole::Menu && h->mapped())
            open = h;
    return open;
}

bool HostedWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window_)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        // Qt sends it before it would put the window on screen: the size and place are final by now.
        QTimer::singleShot(0, this, [this] {
            if (window_ && window_->isVisible() && !mapped())
                map();
        });
        break;
    case QEvent::Hide:
        unmap();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        if (mapped())
            scheduleReplace();
        break;
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
        // Something in the window asked to be drawn again (render() itself only sends paints).
        scheduleRender();
        break;
    default:
        break;
    }
    return false;
}

const Output* HostedWindow::chosenOutput() const
{
    const auto& outputs = connection_->outputs();
    if (outputs.empty() || !window_)
        return nullptr;
    const QPoint centre = window_->geometry().center();
    // Qt names a screen after its output.
    if (QScreen* screen = QGuiApplication::screenAt(centre))
        if (const Output* named = connection_->outputNamed(screen->name().toStdString()))
            return named;
    for (const auto& o : outputs)
        if (QRect(o->x, o->y, o->width(), o->height()).contains(centre))
            return o.get();
    return outputs.front().get();
}

int32_t HostedWindow::scale() const
{
    if (parent_)
        return parent_->scale();
    return output_ ? std::max(1, output_->scale) : 1;
}

void HostedWindow::map()
{
    if (mapped() || !window_)
        return;
    if (role_ == SurfaceRole::Panel || role_ == SurfaceRole::SidePanel)
        mapPanel();
    else
        mapPopup();
    connection_->flush();
}

void HostedWindow::mapPanel()
{
    output_ = chosenOutput();
    surface_ = wl_compositor_create_surface(connection_->compositor());
    layer_ =
        zwlr_layer_shell_v1_get_layer_surface(connection_->layerShell(), surface_, output_ ? output_->output : nullptr,
                                              ZWLR_LAYER_SHELL_V1_LAYER_TOP, "tolvane");
    zwlr_layer_surface_v1_add_listener(layer_, &layerListener, this);
    if (role_ == SurfaceRole::Panel) {
        bandSurface_ = wl_compositor_create_surface(connection_->compositor());
        wl_region* nothing = wl_compositor_create_region(connection_->compositor());
        wl_surface_set_input_region(bandSurface_, nothing);
        wl_region_destroy(nothing);
        bandLayer_ = zwlr_layer_shell_v1_get_layer_surface(connection_->layerShell(), bandSurface_,
                                                           output_ ? output_->output : nullptr,
                                                           ZWLR_LAYER_SHELL_V1_LAYER_TOP, "tolvane-band");
        zwlr_layer_surface_v1_add_listener(bandLayer_, &bandListener, this);
        zwlr_layer_surface_v1_set_anchor(bandLayer_,
                                         ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT
                                             | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        zwlr_layer_surface_v1_set_size(bandLayer_, 1, 1);
    }
    placePanel();
    if (bandSurface_)
        wl_surface_commit(bandSurface_);
    wl_surface_commit(surface_);
}

void HostedWindow::bandConfigured(uint32_t serial)
{
    zwlr_layer_surface_v1_ack_configure(bandLayer_, serial);
    if (!bandBuffer_) {
        bandBuffer_ = makeBuffer(connection_->shm(), 1, 1);
        if (!bandBuffer_)
            return;
        std::memset(bandBuffer_->data, 0, bandBuffer_->size);
    }
    wl_surface_attach(bandSurface_, bandBuffer_->buffer, 0, 0);
    wl_surface_damage(bandSurface_, 0, 0, 1, 1);
    wl_surface_commit(bandSurface_);
    connection_->flush();
}

void HostedWindow::placePanel()
{
    const QRect g = window_->geometry();
    const int width = std::max(1, g.width());
    const int height = std::max(1, g.height());
    zwlr_layer_surface_v1_set_size(layer_, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    if (bandLayer_) {
        zwlr_layer_surface_v1_set_exclusive_zone(bandLayer_, height);
        wl_surface_commit(bandSurface_);
    }
    const LayerPlacement place = output_
        ? layerPlacement(g, QRect(output_->x, output_->y, output_->width(), output_->height()))
        : LayerPlacement {};
    uint32_t anchor = ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP;
    if (place.anchoredRight)
        anchor |= ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT;
    const int top = place.top;
    const int right = place.right;
    zwlr_layer_surface_v1_set_anchor(layer_, anchor);
    zwlr_layer_surface_v1_set_margin(layer_, top, right, 0, 0);
    // The band is reserved apart; the panels sit in it, not below it.
    zwlr_layer_surface_v1_set_exclusive_zone(layer_, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(layer_,
                                                     keyboardTaken_
                                                         ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE
                                                         : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
}

void HostedWindow::mapPopup()
{
    // A popup belongs to the panel on its screen, else to any panel of ours.
    HostedWindow* parent = nullptr;
    const QPoint centre = window_->geometry().center();
    for (HostedWindow* h : hosts()) {
        if ((h->role_ != SurfaceRole::Panel && h->role_ != SurfaceRole::SidePanel) || !h->configured_ || !h->layer_)
            continue;
        const bool sameScreen = h->output_
            && QRect(h->output_->x, h->output_->y, h->output_->width(), h->output_->height()).contains(centre);
        if (!parent || sameScreen)
            parent = h;
        if (sameScreen)
            break;
    }
    if (!parent || !connection_->wmBase())
        return;
    parent_ = parent;
    const QRect g = window_->geometry();
    const QPoint origin = parent->window_->geometry().topLeft();
    surface_ = wl_compositor_create_surface(connection_->compositor());
    xdgSurface_ = xdg_wm_base_get_xdg_surface(connection_->wmBase(), surface_);
    xdg_surface_add_listener(xdgSurface_, &xdgSurfaceListener, this);
    xdg_positioner* positioner = xdg_wm_base_create_positioner(connection_->wmBase());
    xdg_positioner_set_size(positioner, std::max(1, g.width()), std::max(1, g.height()));
    xdg_positioner_set_anchor_rect(positioner, g.x() - origin.x(), g.y() - origin.y(), 1, 1);
    xdg_positioner_set_anchor(positioner, XDG_POSITIONER_ANCHOR_TOP_LEFT);
    xdg_positioner_set_gravity(positioner, XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
    xdg_positioner_set_constraint_adjustment(
        positioner, XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X | XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y);
    popup_ = xdg_surface_get_popup(xdgSurface_, nullptr, positioner);
    xdg_positioner_destroy(positioner);
    xdg_popup_add_listener(popup_, &popupListener, this);
    zwlr_layer_surface_v1_get_popup(parent->layer_, popup_);
    if (role_ == SurfaceRole::Menu) {
        // The panel takes the keys for the menu, before the grab: while a grab runs, wlroots keeps
        // the keyboard where it was. The grab makes a click anywhere else dismiss the menu.
        parent->setKeyboard(true);
        const uint32_t serial = WaylandInput::of(*connection_).lastSerial();
        if (serial && connection_->seat())
            xdg_popup_grab(popup_, connection_->seat(), serial);
    }
    wl_surface_commit(surface_);
}

void HostedWindow::setKeyboard(bool take)
{
    if (keyboardTaken_ == take || !layer_)
        return;
    keyboardTaken_ = take;
    zwlr_layer_surface_v1_set_keyboard_interactivity(layer_,
                                                     take ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE
                                                          : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    wl_surface_commit(surface_);
    connection_->flush();
}

void HostedWindow::unmap(bool replacing)
{
    // Leaving and hiding below run the window's own handlers, which may hide it again.
    if (!surface_ || unmapping_)
        return;
    unmapping_ = true;
    if (!replacing)
        pointerLeft();
    // Popups go before the panel they belong to.
    for (HostedWindow* h : std::vector(hosts()))
        if (h != this && h->parent_ == this) {
            if (h->window_)
                h->window_->hide();
            h->unmap();
        }
    if (role_ == SurfaceRole::Menu && parent_)
        parent_->setKeyboard(false);
    if (popup_)
        xdg_popup_destroy(popup_);
    if (xdgSurface_)
        xdg_surface_destroy(xdgSurface_);
    if (layer_)
        zwlr_layer_surface_v1_destroy(layer_);
    wl_surface_destroy(surface_);
    if (bandLayer_)
        zwlr_layer_surface_v1_destroy(bandLayer_);
    if (bandSurface_)
        wl_surface_destroy(bandSurface_);
    bandLayer_ = nullptr;
    bandSurface_ = nullptr;
    bandBuffer_.reset();
    popup_ = nullptr;
    xdgSurface_ = nullptr;
    layer_ = nullptr;
    surface_ = nullptr;
    parent_ = nullptr;
    output_ = nullptr;
    configured_ = false;
    keyboardTaken_ = false;
    buffers_.clear();
    unmapping_ = false;
    connection_->flush();
}

void HostedWindow::layerConfigured(uint32_t serial, uint32_t, uint32_t)
{
    zwlr_layer_surface_v1_ack_configure(layer_, serial);
    configured_ = true;
    render();
}

void HostedWindow::layerClosed()
{
    // The output went: a surface is made again where the window now belongs, never a second one.
    unmap();
    if (window_ && window_->isVisible())
        QTimer::singleShot(0, this, [this] {
            if (window_ && window_->isVisible())
                map();
        });
}

void HostedWindow::popupConfigured(uint32_t serial)
{
    xdg_surface_ack_configure(xdgSurface_, serial);
    configured_ = true;
    render();
}

void HostedWindow::popupDismissed()
{
    unmap();
    if (window_)
        window_->close();
}

void HostedWindow::outputsChanged()
{
    if (!mapped() || parent_)
        return;
    // Qt and this connection hear of an output's new size or scale each on its own: the margins
    // are worked out again whichever comes last, and the surface moves if its output went.
    scheduleReplace();
}

void HostedWindow::scheduleReplace()
{
    if (replacePending_)
        return;
    replacePending_ = true;
    QTimer::singleShot(0, this, [this] {
        replacePending_ = false;
        if (!window_ || !window_->isVisible()) {
            unmap();
            return;
        }
        if (layer_ && output_ == chosenOutput()) {
            const auto& outputs = connection_->outputs();
            if (std::any_of(outputs.begin(), outputs.end(), [&](const auto& o) { return o.get() == output_; })) {
                // Same output: the new size and margins take effect with the next configure.
                placePanel();
                wl_surface_commit(surface_);
                connection_->flush();
                return;
            }
        }
        // The pointer stays over the window while its surface is made again (a card that grew):
        // no leave now, and one later only if the new surface does not get the pointer.
        const bool pointerWasInside = pointerInside_;
        unmap(true);
        map();
        if (pointerWasInside) {
            awaitingEnter_ = true;
            QTimer::singleShot(replaceEnterWait, this, [this] {
                if (awaitingEnter_) {
                    awaitingEnter_ = false;
                    pointerLeft();
                }
            });
        }
    });
}

void HostedWindow::scheduleRender()
{
    if (renderPending_)
        return;
    renderPending_ = true;
    QTimer::singleShot(0, this, [this] {
        renderPending_ = false;
        render();
    });
}

ShmBuffer* HostedWindow::freeBuffer(int width, int height)
{
    std::erase_if(buffers_, [&](const auto& b) { return !b->busy && (b->width != width || b->height != height); });
    for (auto& b : buffers_)
        if (!b->busy)
            return b.get();
    auto made = makeBuffer(connection_->shm(), width, height);
    if (!made)
        return nullptr;
    buffers_.push_back(std::move(made));
    return buffers_.back().get();
}

void HostedWindow::render()
{
    if (!configured_ || !surface_ || !window_)
        return;
    const int32_t s = scale();
    const QSize logical = window_->size().expandedTo(QSize(1, 1));
    ShmBuffer* buffer = freeBuffer(logical.width() * s, logical.height() * s);
    if (!buffer)
        return;
    QImage image(static_cast<uchar*>(buffer->data), buffer->width, buffer->height, buffer->width * 4,
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(s);
    image.fill(Qt::transparent);
    window_->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    wl_surface_set_buffer_scale(surface_, s);
    wl_surface_attach(surface_, buffer->buffer, 0, 0);
    wl_surface_damage(surface_, 0, 0, logical.width(), logical.height());
    wl_surface_commit(surface_);
    buffer->busy = true;
    connection_->flush();
}

} // namespace wayland
} // namespace tabulo
