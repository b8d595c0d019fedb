// Status item window realisation: frameless, on top, dock-typed, placed from the right edge of the strip's screen.
#include "native/platform/status_item.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QToolButton>

#include "base/file_io.h"
#include "native/platform/data_folder.h"
#include "native/platform/desktop_surfaces.h"
#include "native/platform/screens.h"
#include "native/platform/x11/window_type.h"

namespace tabulo {

StatusItem::StatusItem(double length)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    , length_(length)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11NetWmWindowTypeDock);
    // This window is never active, and Qt shows tool tips only in active windows unless told.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    hostOnDesktop(this, SurfaceRole::Panel);
    place();
    show();
    // Only once shown: a title set before is an accessibility event, and the first one waits on
    // the session bus while the window is not yet on screen.
    setWindowTitle(QStringLiteral("Tolvane"));
    markAsDockWindow(this);
    reserveTopBand(this);
}

QToolButton* StatusItem::button()
{
    if (button_)
        return button_;
    button_ = new QToolButton(this);
    button_->setAutoRaise(true);
    button_->setIconSize(QSize(18, 18));
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setGeometry(rect());
    button_->setVisible(!view_);
    connect(button_, &QToolButton::clicked, this, [this] {
        if (action_) {
            auto action = action_;
            action();
        }
    });
    return button_;
}

StatusItem::~StatusItem()
{
    // The view belongs to its creator: never let Qt delete it with this window.
    removeView();
}

void StatusItem::setLength(double length)
{
    if (length == length_)
        return;
    length_ = length;
    place();
}

void StatusItem::setView(QWidget* view)
{
    if (view_ == view)
        return;
    removeView();
    view_ = view;
    if (!view)
        return;
    view->setParent(this);
    view->move(0, 0);
    view->show();
    view->raise();
    if (button_)
        button_->hide();
}

void StatusItem::removeView()
{
    if (!view_)
        return;
    QWidget* v = view_;
    view_ = nullptr;
    v->hide();
    v->setParent(nullptr);
    button()->show();
}

void StatusItem::setButtonImage(const QIcon& image)
{
    image_ = image;
    showButtonImage();
}

// A template image takes the window's text colour, as the system bar tints it: drawn black it
// would vanish in the dark appearance.
void StatusItem::showButtonImage()
{
    if (image_.isNull() || !image_.isMask()) {
        button()->setIcon(image_);
        return;
    }
    const QSize side = button()->iconSize();
    const qreal ratio = devicePixelRatioF();
    QPixmap tinted = image_.pixmap(side, ratio);
    QPainter painter(&tinted);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(tinted.rect(), palette().color(QPalette::ButtonText));
    painter.end();
    button()->setIcon(QIcon(tinted));
}

void StatusItem::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && button_)
        showButtonImage();
}

void StatusItem::setButtonLabel(const QString& label)
{
    button()->setAccessibleName(label);
    button()->setToolTip(label);
}

void StatusItem::setButtonAction(std::function<void()> action) { action_ = std::move(action); }

void StatusItem::setAutosaveName(const std::string& name)
{
    autosaveName_ = name;
    if (name.empty())
        return;
    inset_ = savedRightInset(dataFolder() + "/StatusItems.conf", name).value_or(0);
    place();
}

std::optional<double> savedRightInset(const std::string& path, const std::string& name)
{
    // A few lines; anything larger, or not a plain file, is not ours to read.
    const base::Result<std::string> text = base::readRegularFile(path, maxStatusItemsBytes);
    if (!text)
        return std::nullopt;
    std::istringstream lines(*text);
    bool inGroup = false;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.starts_with('[')) {
            inGroup = line == "[" + name + "]";
            continue;
        }
        if (!inGroup || !line.starts_with("rightInset="))
            continue;
        const std::string value = line.substr(11);
        char* end = nullptr;
        const double inset = std::strtod(value.c_str(), &end);
        if (value.empty() || *end != '\0' || !std::isfinite(inset))
            return std::nullopt;
        // Never off the screen's far side: no screen here is that wide.
        return std::clamp(inset, 0.0, maxRightInset);
    }
    return std::nullopt;
}

Rect StatusItem::frameInScreen() const
{
    QScreen* primary = QGuiApplication::primaryScreen();
    const double h = primary ? primary->geometry().height() : 0;
    return modelFromQt(QRectF(geometry()), h);
}

void StatusItem::place()
{
    const int w = std::max(1, static_cast<int>(std::lround(length_)));
    const int h = static_cast<int>(thickness);
    setFixedSize(w, h);
    if (button_)
        button_->setGeometry(0, 0, w, h);
    if (QScreen* chosen = stripScreen()) {
        const QRect screen = chosen->geometry();
        move(screen.x() + screen.width() - w - static_cast<int>(inset_), screen.y());
    }
    reserveTopBand(this);
}

} // namespace tabulo
