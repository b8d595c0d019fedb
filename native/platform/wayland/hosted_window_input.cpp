// A hosted window's pointer and keys: Qt events to the widget under the pointer, as Qt sends between its own windows.
#include "native/platform/wayland/wayland_surface.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace tabulo::wayland {

// Turns pointer and key input for a hosted window into Qt events, sent synchronously to its
// widgets. Pointer calls find their target by hit-testing or by the held grab and deliver the
// event in that widget's own coordinates; hoverOnto and sendMouse do the shared work. The
// position, pressed buttons, grab and hovered chain carry over between calls, so a button or wheel
// event lands where the last enter or motion left the pointer.
QWidget* HostedWindow::widgetAt(QPointF at) const
{
    if (!window_)
        return nullptr;
    QWidget* child = window_->childAt(at.toPoint());
    return child ? child : window_.data();
}

void HostedWindow::hoverOnto(QWidget* under, QPointF at)
{
    // Runs from the window down to the widget under the pointer, held by QPointer because the
    // handlers called below may delete widgets.
    std::vector<QPointer<QWidget>> chain;
    for (QWidget* w = under; w; w = w->isWindow() ? nullptr : w->parentWidget())
        chain.insert(chain.begin(), w);
    // Widgets in both chains keep their hover: going from window, panel, button A to window,
    // panel, button B gives same = 2, so only A is left and only B entered.
    size_t same = 0;
    while (same < chain.size() && same < hovered_.size() && chain[same] == hovered_[same])
        ++same;
    // Leaving runs innermost first, entering outermost first, as Qt does between its own windows.
    for (size_t i = hovered_.size(); i > same; --i)
        if (QWidget* w = hovered_[i - 1]) {
            w->setAttribute(Qt::WA_UnderMouse, false);
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(w, &leave);
        }
    const QPointF global = at + QPointF(window_->geometry().topLeft());
    for (size_t i = same; i < chain.size(); ++i)
        if (QWidget* w = chain[i]) {
            w->setAttribute(Qt::WA_UnderMouse, true);
            QEnterEvent enter(w->mapFrom(window_, at), at, global);
            QApplication::sendEvent(w, &enter);
        }
    hovered_ = std::move(chain);
}

void HostedWindow::sendMouse(QEvent::Type type, QWidget* target, QPointF at, Qt::MouseButton button)
{
    if (!target || !window_)
        return;
    const QPointF global = at + QPointF(window_->geometry().topLeft());
    QMouseEvent event(type, target->mapFrom(window_, at), at, global, button, buttons_, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
    // Qt derives no context menu from a mouse event sent by hand, so a right press left unaccepted
    // is followed by one here.
    if (type == QEvent::MouseButtonPress && button == Qt::RightButton && !event.isAccepted() && target) {
        QContextMenuEvent menu(QContextMenuEvent::Mouse, target->mapFrom(window_, at).toPoint(), global.toPoint());
        QApplication::sendEvent(target, &menu);
    }
}

void HostedWindow::pointerEntered(QPointF at)
{
    awaitingEnter_ = false;
    pointerInside_ = true;
    pointer_ = at;
    hoverOnto(widgetAt(at), at);
    sendMouse(QEvent::MouseMove, widgetAt(at), at, Qt::NoButton);
}

void HostedWindow::pointerMoved(QPointF at)
{
    pointer_ = at;
    // While a button is held the hover stands still and the grabbing widget gets the moves, even
    // outside its bounds.
    if (!grab_)
        hoverOnto(widgetAt(at), at);
    sendMouse(QEvent::MouseMove, grab_ ? grab_.data() : widgetAt(at), at, Qt::NoButton);
}

void HostedWindow::pointerButton(Qt::MouseButton button, bool pressed)
{
    if (pressed) {
        buttons_ |= button;
        // The first press picks the target; further buttons go to the same widget until all are
        // up.
        if (!grab_)
            grab_ = widgetAt(pointer_);
        sendMouse(QEvent::MouseButtonPress, grab_, pointer_, button);
        return;
    }
    buttons_ &= ~button;
    // Taken before the grab is cleared, so the release reaches the widget that saw the press.
    QPointer<QWidget> target = grab_ ? grab_ : QPointer<QWidget>(widgetAt(pointer_));
    if (!buttons_)
        grab_ = nullptr;
    sendMouse(QEvent::MouseButtonRelease, target, pointer_, button);
    // Catches up with motion that a grab kept from the hover; the release handler may have hidden
    // or deleted the window.
    if (pointerInside_ && window_ && mapped())
        hoverOnto(widgetAt(pointer_), pointer_);
}

void HostedWindow::pointerWheel(QPoint angleDelta, QPoint pixelDelta)
{
    QWidget* target = widgetAt(pointer_);
    if (!target)
        return;
    const QPointF global = pointer_ + QPointF(window_->geometry().topLeft());
    QWheelEvent event(target->mapFrom(window_, pointer_), global, pixelDelta, angleDelta, buttons_, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

void HostedWindow::pointerLeft()
{
    awaitingEnter_ = false;
    if (!pointerInside_)
        return;
    pointerInside_ = false;
    grab_ = nullptr;
    buttons_ = Qt::NoButton;
    hoverOnto(nullptr, pointer_);
}

void HostedWindow::key(int qtKey, bool pressed, const QString& text)
{
    if (!window_)
        return;
    QWidget* target = window_->focusWidget() ? window_->focusWidget() : window_.data();
    QKeyEvent event(pressed ? QEvent::KeyPress : QEvent::KeyRelease, qtKey, Qt::NoModifier, text);
    QApplication::sendEvent(target, &event);
}

} // namespace tabulo::wayland
