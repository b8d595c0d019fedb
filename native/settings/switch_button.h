// A painted on/off switch in the style of the original toolkit's toggle.
#pragma once

#include <QAbstractButton>

namespace tabulo {

class SwitchButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SwitchButton(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tabulo
