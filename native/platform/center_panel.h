// The centred panel: a frameless, transparent, always-on-top window that carries the strip mid-screen.
#pragma once

#include <QPointer>
#include <QWidget>

#include "native/platform/geometry.h"

namespace tabulo {

class CenterPanel final : public QWidget {
    Q_OBJECT
public:
    explicit CenterPanel(const Rect& contentRect, const QString& title);
    ~CenterPanel() override;

    // The panel takes no ownership of the view.
    void setContentView(QWidget* view);
    QWidget* contentView() const { return content_; }
    void removeContentView();

    void setContentSize(double width, double height);
    // In model coordinates.
    void setFrame(const Rect& frame);
    Rect frameInScreen() const;
    void orderFront();
    void orderOut();

private:
    QPointer<QWidget> content_;
};

} // namespace tabulo
