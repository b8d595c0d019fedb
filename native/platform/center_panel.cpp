// Centred panel realisation on a dock-typed, non-activating Qt window.
#include "native/platform/center_panel.h"

#include <cmath>

#include <QGuiApplication>
#include <QScreen>

#include "native/platform/desktop_surfaces.h"
#include "native/platform/x11/window_type.h"

namespace tabulo {
namespace {

double primaryHeight()
{
    QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry().height() : 0;
}

} // namespace

CenterPanel::CenterPanel(const Rect& contentRect, const QString& title)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_X11NetWmWindowTypeDock);
    // Never active, like the status window: tool tips must show all the same.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setWindowTitle(title);
    hostOnDesktop(this, SurfaceRole::SidePanel);
    setFrame(contentRect);
}

CenterPanel::~CenterPanel() { removeContentView(); }

void CenterPanel::setContentView(QWidget* view)
{
    if (content_ == view)
        return;
    removeContentView();
    content_ = view;
    if (!view)
        return;
    view->setParent(this);
    view->move(0, 0);
    view->show();
}

void CenterPanel::removeContentView()
{
    if (!content_)
        return;
    QWidget* v = content_;
    content_ = nullptr;
    v->hide();
    v->setParent(nullptr);
}

void CenterPanel::setContentSize(double width, double height)
{
    setFixedSize(std::max(1, static_cast<int>(std::lround(width))), std::max(1, static_cast<int>(std::lround(height))));
}

void CenterPanel::setFrame(const Rect& frame)
{
    const QRectF r = qtFromModel(frame, primaryHeight());
    setFixedSize(std::max(1, static_cast<int>(std::lround(r.width()))),
                 std::max(1, static_cast<int>(std::lround(r.height()))));
    move(static_cast<int>(std::lround(r.x())), static_cast<int>(std::lround(r.y())));
    reserveTopBand(this);
}

Rect CenterPanel::frameInScreen() const { return modelFromQt(QRectF(geometry()), primaryHeight()); }

void CenterPanel::orderFront()
{
    const bool first = !isVisible();
    // The window manager forgets a hidden window's desktop and state: tell it again before mapping.
    if (first)
        showOnEveryDesktop(this);
    show();
    raise();
    // Qt writes its own window type when the window is first mapped.
    if (first)
        markAsDockWindow(this);
    reserveTopBand(this);
}

void CenterPanel::orderOut() { hide(); }

} // namespace tabulo
