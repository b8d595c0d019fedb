// Hit-target buttons and the scroll transition container.
#include "native/strip/strip_action_button.h"

#include <QMouseEvent>
#include <QWheelEvent>

namespace tabulo {

StripActionButton::StripActionButton(QWidget* parent)
    : QAbstractButton(parent)
{
    // A strip in the menu bar must not take keyboard focus from the application in front.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, &StripActionButton::invokeAction);
}

void StripActionButton::clearActions()
{
    tap = nullptr;
    enter = nullptr;
    leave = nullptr;
    context = nullptr;
    middle = nullptr;
    muteToolTip = nullptr;
    wheel = nullptr;
}

// Each closure runs from a copy: it may rebuild the strip and so clear the button's own.
void StripActionButton::invokeAction()
{
    if (auto run = tap)
        run();
}

void StripActionButton::showContextMenu()
{
    const QPointF centre = QRectF(rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, mapToGlobal(centre), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    if (auto run = context)
        run(&press);
}

bool StripActionButton::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        if (auto muted = muteToolTip; muted && muted()) {
            event->ignore();
            return true;
        }
    }
    return QAbstractButton::event(event);
}

void StripActionButton::paintEvent(QPaintEvent*) { }

void StripActionButton::enterEvent(QEnterEvent*)
{
    if (auto run = enter)
        run();
}

void StripActionButton::leaveEvent(QEvent*)
{
    if (auto run = leave)
        run();
}

void StripActionButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton) {
        // Taken here so the release comes back to this button.
        event->setAccepted(middle != nullptr);
        return;
    }
    if (event->button() != Qt::RightButton) {
        QAbstractButton::mousePressEvent(event);
        return;
    }
    // A right-click never falls back to the button's own handling, nor to the strip's.
    event->accept();
    if (auto run = context)
        run(event);
}

void StripActionButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::MiddleButton) {
        QAbstractButton::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    if (rect().contains(event->position().toPoint()))
        if (auto run = middle)
            run();
}

void StripActionButton::wheelEvent(QWheelEvent* event)
{
    event->accept();
    if (auto run = wheel)
        run(event);
}

ScrollTransitionView::ScrollTransitionView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

} // namespace tabulo
