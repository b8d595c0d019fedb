// The acceptance-test window and its two edge labels.
#include "native/controller/qa_preview_window.h"
#include "base/i18n.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "native/platform/geometry.h"

namespace tabulo {

QaPreviewWindow::QaPreviewWindow()
    : QWidget(nullptr, Qt::Window)
{
    setObjectName(QStringLiteral("qaPreviewWindow"));
    setWindowTitle(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "完整窗口 · 竖屏验收")));
    // Closing only hides it: the next self-preview shows the same window again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 20, 20, 20);
    auto* top = new QLabel(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "TOP · 窗口顶部")), this);
    auto* bottom = new QLabel(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "BOTTOM · 窗口底部")), this);
    stack->addWidget(top);
    stack->addWidget(new QWidget(this), 1); // takes the height between the two edge labels
    stack->addWidget(bottom);
}

void QaPreviewWindow::bringToFront()
{
    // The content rectangle is given with the origin at the primary screen's lower-left corner.
    const QScreen* primary = QGuiApplication::primaryScreen();
    const double primaryHeight = primary ? primary->geometry().height() : contentY + contentHeight;
    const QRectF frame = qtFromModel({contentX, contentY, contentWidth, contentHeight}, primaryHeight);
    setGeometry(frame.toRect());
    show();
    raise();
    activateWindow();
}

} // namespace tabulo
