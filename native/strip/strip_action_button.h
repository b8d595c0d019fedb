// The invisible hit target laid over each icon slot and each control of the strip.
#pragma once

#include <functional>

#include <QAbstractButton>

class QMouseEvent;
class QWheelEvent;

namespace tabulo {

class StripActionButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit StripActionButton(QWidget* parent = nullptr);

    std::function<void()> tap;
    std::function<void()> enter;
    std::function<void()> leave;
    std::function<void(QMouseEvent*)> context;
    // A middle-click released over the button.
    std::function<void()> middle;
    // True while the tool tip would cover something better (the icon's open card).
    std::function<bool()> muteToolTip;
    // Over a button the wheel still scrolls the strip.
    std::function<void(QWheelEvent*)> wheel;

    // Drops every closure: the button is on its way out.
    void clearActions();

    void invokeAction();
    // The context menu as a right-click at the button's centre would open it (keyboard, screen readers).
    void showContextMenu();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

// Holds the two snapshot images of a scroll step; never takes the pointer, so clicks reach
// the buttons underneath while it animates.
class ScrollTransitionView : public QWidget {
    Q_OBJECT
public:
    explicit ScrollTransitionView(QWidget* parent = nullptr);
};

} // namespace tabulo
