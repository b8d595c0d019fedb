// The settings window frame: size limits, first placement, the saved frame and close-to-hide.
#include "native/settings/settings_window.h"

#include <algorithm>

#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QVBoxLayout>

#include "native/platform/screens.h"
#include "native/strip/brand.h"

namespace tabulo {

namespace {

QSettings frameStore() { return QSettings(QStringLiteral("Tolvane"), QStringLiteral("TabuloNative")); }

constexpr QSize preferredMinimum {860, 620};
constexpr QSize preferredSize {980, 720};
// Room for the window manager's title bar and borders, which are not known before the first show.
constexpr QMargins decorationAllowance {8, 40, 8, 8};

} // namespace

SettingsWindow::SettingsWindow(SettingsModel& model)
    : QWidget(nullptr)
{
    setObjectName("settingsWindow");
    setWindowTitle(base::qtr(Brand::name.data()));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint);
    setMinimumSize(preferredMinimum);
    resize(preferredSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // On a small or highly scaled screen the window is smaller than its pages want: they scroll.
    auto* scroll = new QScrollArea(this);
    // Tab goes to the controls inside; the area scrolls to the one that has the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setObjectName("settingsScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    root_ = new SettingsRoot(model, scroll);
    scroll->setWidget(root_);
    layout->addWidget(scroll);
    saveSoon_.setSingleShot(true);
    saveSoon_.setInterval(500);
    connect(&saveSoon_, &QTimer::timeout, this, [this] { saveFrame(); });
}

SettingsWindow::~SettingsWindow()
{
    if (isVisible())
        saveFrame();
}

void SettingsWindow::place()
{
    QScreen* screen = stripScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QSize room = area.marginsRemoved(decorationAllowance).size();
    if (screen)
        setMinimumSize(preferredMinimum.boundedTo(room));
    if (frameKept_) {
        QSettings store = frameStore();
        const QByteArray saved = store.value(QString::fromLatin1(autosaveName)).toByteArray();
        if (!saved.isEmpty() && restoreGeometry(saved)) {
            // A frame saved on another screen or scale must still fit, title bar on screen.
            if (screen
                && (!area.contains(frameGeometry()) || geometry().top() < area.top() + decorationAllowance.top()))
                fitInto(area);
            return;
        }
    }
    if (!screen)
        return;
    resize(preferredSize.boundedTo(room));
    fitInto(area);
}

void SettingsWindow::fitInto(const QRect& area)
{
    const QSize room = area.marginsRemoved(decorationAllowance).size();
    resize(size().boundedTo(room));
    QRect frame(QPoint(), size().grownBy(decorationAllowance));
    frame.moveCenter(area.center());
    // The title bar stays reachable even where the window could not shrink enough.
    frame.moveTop(std::max(frame.top(), area.top()));
    frame.moveLeft(std::max(frame.left(), area.left()));
    move(frame.topLeft());
}

void SettingsWindow::saveFrame() const
{
    if (!frameKept_)
        return;
    QSettings store = frameStore();
    store.setValue(QString::fromLatin1(autosaveName), saveGeometry());
    store.sync();
    // Where the user's windows sit is theirs alone; Qt writes with the process's umask.
    QFile::setPermissions(store.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString SettingsWindow::frameFile() { return frameStore().fileName(); }

void SettingsWindow::closeEvent(QCloseEvent* event)
{
    // The window is kept for the program's life: closing only orders it out, and tells no one.
    event->ignore();
    hide();
}

void SettingsWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (isVisible())
        saveSoon_.start();
}

void SettingsWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (isVisible())
        saveSoon_.start();
}

void SettingsWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        saveFrame();
}

} // namespace tabulo
