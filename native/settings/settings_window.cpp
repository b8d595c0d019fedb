// The settings window frame: size limits, first placement, the saved frame and close-to-hide.
#include "native/settings/settings_window.h"

#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>

#include "native/strip/brand.h"

namespace tabulo {

namespace {

QSettings frameStore() { return QSettings(QStringLiteral("Tolvane"), QStringLiteral("TabuloNative")); }

} // namespace

SettingsWindow::SettingsWindow(SettingsModel& model) : QWidget(nullptr) {
    setObjectName("settingsWindow");
    setWindowTitle(QString::fromUtf8(Brand::name.data(), static_cast<qsizetype>(Brand::name.size())));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint);
    setMinimumSize(860, 620);
    resize(980, 720);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    root_ = new SettingsRoot(model, this);
    layout->addWidget(root_);
    saveSoon_.setSingleShot(true);
    saveSoon_.setInterval(500);
    connect(&saveSoon_, &QTimer::timeout, this, [this] { saveFrame(); });
}

SettingsWindow::~SettingsWindow() {
    if (isVisible()) saveFrame();
}

void SettingsWindow::place() {
    if (frameKept_) {
        QSettings store = frameStore();
        const QByteArray saved = store.value(QString::fromLatin1(autosaveName)).toByteArray();
        if (!saved.isEmpty() && restoreGeometry(saved)) return;
    }
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void SettingsWindow::saveFrame() const {
    if (!frameKept_) return;
    QSettings store = frameStore();
    store.setValue(QString::fromLatin1(autosaveName), saveGeometry());
    store.sync();
    // Where the user's windows sit is theirs alone; Qt writes with the process's umask.
    QFile::setPermissions(store.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString SettingsWindow::frameFile() { return frameStore().fileName(); }

void SettingsWindow::closeEvent(QCloseEvent* event) {
    // The window is kept for the program's life: closing only orders it out, and tells no one.
    event->ignore();
    hide();
}

void SettingsWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (isVisible()) saveSoon_.start();
}

void SettingsWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (isVisible()) saveSoon_.start();
}

void SettingsWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) saveFrame();
}

} // namespace tabulo
