// The acceptance-test window: a tall window of the program's own with marked top and bottom edges.
#pragma once

#include <QWidget>

namespace tabulo {

class QaPreviewWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr double contentX = 80;
    static constexpr double contentY = 100;
    static constexpr double contentWidth = 320;
    static constexpr double contentHeight = 550;

    QaPreviewWindow();

    // Shows it at its content rectangle, in front of the other windows.
    void bringToFront();
};

} // namespace tabulo
