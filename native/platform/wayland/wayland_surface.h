// One window of ours shown as a compositor surface: a layer panel or a popup beside it, painted by QWidget::render.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QEvent>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include "native/platform/desktop_surfaces.h"

struct wl_surface;
struct xdg_popup;
struct xdg_surface;
struct zwlr_layer_surface_v1;

namespace tabulo::wayland {

class WaylandConnection;
struct Output;
struct ShmBuffer;

class HostedWindow final : public QObject {
public:
    HostedWindow(std::shared_ptr<WaylandConnection> connection, QWidget* window, SurfaceRole role);
    ~HostedWindow() override;

    static HostedWindow* forSurface(wl_surface* surface);
    static HostedWindow* forWindow(const QWidget* window);
    // The open menu, which the keys go to; null when none is open.
    static HostedWindow* openMenu();

    QWidget* window() const { return window_; }
    SurfaceRole role() const { return role_; }
    bool mapped() const { return surface_ != nullptr; }

    // From the seat, in surface coordinates (logical pixels).
    void pointerEntered(QPointF at);
    void pointerMoved(QPointF at);
    void pointerButton(Qt::MouseButton button, bool pressed);
    void pointerWheel(QPoint angleDelta, QPoint pixelDelta);
    void pointerLeft();
    void key(int qtKey, bool pressed, const QString& text);

    // Wire callbacks; not for callers.
    void layerConfigured(uint32_t serial, uint32_t width, uint32_t height);
    void layerClosed();
    void bandConfigured(uint32_t serial);
    void popupConfigured(uint32_t serial);
    void popupDismissed();
    void outputsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void map();
    // `replacing`: a new surface follows at once, and the pointer is taken to stay over it.
    void unmap(bool replacing = false);
    void mapPanel();
    void mapPopup();
    void placePanel();
    void scheduleRender();
    void render();
    void scheduleReplace();
    ShmBuffer* freeBuffer(int width, int height);
    const Output* chosenOutput() const;
    int32_t scale() const;
    QWidget* widgetAt(QPointF at) const;
    void hoverOnto(QWidget* under, QPointF at);
    void sendMouse(QEvent::Type type, QWidget* target, QPointF at, Qt::MouseButton button);
    void setKeyboard(bool take);

    std::shared_ptr<WaylandConnection> connection_;
    QPointer<QWidget> window_;
    SurfaceRole role_;
    int outputsObserver_ = 0;

    wl_surface* surface_ = nullptr;
    zwlr_layer_surface_v1* layer_ = nullptr;
    // The reserved band of a status panel: a clear, input-less pixel across the output's top
    // edge, because a zone counts only for surfaces anchored to a whole edge, and one so
    // anchored is centred, never at the right end.
    wl_surface* bandSurface_ = nullptr;
    zwlr_layer_surface_v1* bandLayer_ = nullptr;
    std::unique_ptr<ShmBuffer> bandBuffer_;
    xdg_surface* xdgSurface_ = nullptr;
    xdg_popup* popup_ = nullptr;
    QPointer<HostedWindow> parent_; // the panel a popup belongs to
    const Output* output_ = nullptr;
    bool configured_ = false;
    bool renderPending_ = false;
    bool replacePending_ = false;
    bool keyboardTaken_ = false;
    bool unmapping_ = false;
    std::vector<std::unique_ptr<ShmBuffer>> buffers_;

    // The pointer: where it is, the widgets it is over (outermost first) and the one holding it.
    QPointF pointer_;
    bool pointerInside_ = false;
    bool awaitingEnter_ = false;
    std::vector<QPointer<QWidget>> hovered_;
    QPointer<QWidget> grab_;
    Qt::MouseButtons buttons_;
};

} // namespace tabulo::wayland
