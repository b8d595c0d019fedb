// The preview's card view: subviews, their frames and visibility by state, and the window cross-fade.
#include "base/i18n.h"
#include <cmath>

#include <QEasingCurve>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QToolButton>

#include "native/platform/geometry.h"
#include "native/preview/preview_image_view.h"
#include "native/preview/rounded_region.h"
#include "native/preview/window_image_cache.h"
#include "native/preview/window_preview.h"

namespace tabulo {
namespace {

// Builds the hover card's widgets, places them for the current state and puts window pictures on
// screen. The constructor makes the subviews a single time, and updateLayout() then derives their
// frames and visibility from previewState_, the window list and whether an image is set. Live
// images, dimmed last images and drawn icon pictures take the same path through display(), which
// stores the window and state, lays the card out again and cross-fades when the window id has
// changed. Image and state therefore have to be set before updateLayout() runs, and a running
// transition owns the frames of the two image views until it ends.
QFont systemFont(int pixels, bool semibold = false)
{
    QFont font;
    font.setPixelSize(pixels);
    if (semibold)
        font.setWeight(QFont::DemiBold);
    return font;
}

QLabel* label(QWidget* parent, int pixels, bool secondary, bool semibold = false)
{
    auto* l = new QLabel(parent);
    l->setFont(systemFont(pixels, semibold));
    if (secondary) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, p.color(QPalette::PlaceholderText));
        l->setPalette(p);
    }
    return l;
}

// An empty action would throw std::bad_function_call on a click, so callback members are passed
// through the checking wrapper made in buildViews(). With `parent` as the connection's context,
// the action is dropped together with the parent.
QPushButton* button(QWidget* parent, const QString& title, std::function<void()> action)
{
    auto* b = new QPushButton(title, parent);
    b->setFont(systemFont(11));
    b->setFocusPolicy(Qt::NoFocus);
    QObject::connect(b, &QPushButton::clicked, parent, [action = std::move(action)] { action(); });
    return b;
}

// An arrow button has no text of its own, so the description serves both as tooltip and for screen
// readers.
QToolButton* stepButton(QWidget* parent, Qt::ArrowType arrow, const QString& description, std::function<void()> action)
{
    auto* b = new QToolButton(parent);
    b->setArrowType(arrow);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAccessibleDescription(description);
    b->setToolTip(description);
    QObject::connect(b, &QToolButton::clicked, parent, [action = std::move(action)] { action(); });
    return b;
}

// The open click on the image; the image view itself lets clicks through to the viewport.
class Viewport final : public QWidget {
public:
    Viewport(QWidget* parent, std::function<void()> clicked)
        : QWidget(parent)
        , clicked_(std::move(clicked))
    {
    }

protected:
    // Clips the window image to the rounded corners.
    void resizeEvent(QResizeEvent*) override { setMask(roundedRegion(rect(), 8)); }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        if (clicked_)
            clicked_();
    }
    // The corner radius equals that of the mask in resizeEvent(); a different one would leave gaps
    // or cut corners around the picture.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        QColor background = palette().color(QPalette::Base);
        background.setAlphaF(0.55);
        painter.fillPath(path, background);
    }

private:
    std::function<void()> clicked_;
};

} // namespace

WindowPreview::WindowPreview(PreviewServices services, const QString& name, const QIcon& icon,
                             std::optional<int32_t> pid, bool active, PreviewCallbacks callbacks)
    : services_(std::move(services))
    , icon_(icon)
    , pid_(pid)
    , callbacks_(std::move(callbacks))
{
    setAttribute(Qt::WA_TranslucentBackground);
    buildViews(name, icon, active);
    // The height is provisional: updateLayout() computes the real one straight away and reports
    // it, so callbacks_.resizeCard can already be called while the card is being constructed.
    resize(int(PreviewLayout::width), 162);
    updateLayout();
}

// toRect() rounds to whole pixels. Model rectangles count y upwards from the bottom, so {12, 8,
// 100, 26} in a parent 200 high gets its top at 200 - 8 - 26 = 166.
QRect WindowPreview::qtRect(const Rect& r, double parentHeight) { return qtFromModel(r, parentHeight).toRect(); }

// Dimmed last images and drawn icon pictures count as images too, so true does not mean that the
// view is live.
bool WindowPreview::showsImage() const { return imageView_ && !imageView_->image().isNull(); }

void WindowPreview::buildViews(const QString& name, const QIcon& icon, bool active)
{
    // The returned lambda holds a reference to the function, not a copy. Pass members of
    // callbacks_, which live as long as the card; a local function would dangle by the time of the
    // click.
    const auto call = [](const std::function<void()>& f) {
        return [&f] {
            if (f)
                f();
        };
    };
    appIcon_ = new QLabel(this);
    appIcon_->setPixmap(icon.pixmap(24, 24));
    appIcon_->setScaledContents(true);
    title_ = label(this, 13, false, true);
    title_->setText(name);
    status_ = label(this, 10, true);
    // A missing process id is tested first, so an application without one reads as not started
    // whatever `active` says.
    status_->setText(!pid_        ? base::qtr(QT_TRANSLATE_NOOP("Tolvane", "尚未启动"))
                         : active ? base::qtr(QT_TRANSLATE_NOOP("Tolvane", "当前应用"))
                                  : base::qtr(QT_TRANSLATE_NOOP("Tolvane", "正在运行")));
    openButton_ = button(
        this, pid_ ? base::qtr(QT_TRANSLATE_NOOP("Tolvane", "切换")) : base::qtr(QT_TRANSLATE_NOOP("Tolvane", "打开")),
        call(callbacks_.open));
    viewport_ = new Viewport(this, call(callbacks_.open));
    // Later siblings are stacked on top: the incoming image lies over the outgoing one, and the
    // placeholder, created last, over both.
    outgoingImage_ = new PreviewImageView(viewport_);
    imageView_ = new PreviewImageView(viewport_);
    imageView_->setAccessibleName(name + base::qtr(QT_TRANSLATE_NOOP("Tolvane", " 完整窗口预览，点击切换应用")));
    placeholder_ = label(viewport_, 12, true);
    placeholder_->setWordWrap(true);
    placeholder_->setAlignment(Qt::AlignCenter);
    placeholder_->setText(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "正在读取窗口…")));
    // Without this the label would swallow clicks in the middle of the viewport, which are meant
    // to open the application.
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    caption_ = label(this, 10, true);
    permission_ =
        button(this, base::qtr(QT_TRANSLATE_NOOP("Tolvane", "授权设置…")), call(callbacks_.requestPermission));
    retry_ = button(this, base::qtr(QT_TRANSLATE_NOOP("Tolvane", "重新检测")), [this] { retryAction(); });
    reopen_ = button(this, base::qtr(QT_TRANSLATE_NOOP("Tolvane", "重新打开")), call(callbacks_.relaunch));
    previous_ =
        stepButton(this, Qt::LeftArrow, base::qtr(QT_TRANSLATE_NOOP("Tolvane", "上一窗口")), [this] { select(-1); });
    next_ =
        stepButton(this, Qt::RightArrow, base::qtr(QT_TRANSLATE_NOOP("Tolvane", "下一窗口")), [this] { select(1); });
    previous_->setEnabled(false);
    next_->setEnabled(false);
}

void WindowPreview::updateLayout()
{
    const PreviewLayout layout = cardLayout();
    const bool image = showsImage();
    // A card for an application that is not running has nothing to show in its footer row:
    // without it the card ends the same margin below the text as it starts above the header.
    const double trim = image || previewState_ != "notRunning" ? 0 : layout.viewport().minY() - 10;
    // The one rounding of the card's height: the panel takes this size as it is.
    const PointSize size {layout.size().width, std::ceil(layout.size().height - trim)};
    const double H = size.height;
    resize(int(size.width), int(H));
    // y counts from the bottom, so the space trimmed there lowers everything above it by the same
    // amount. With a viewport starting at 42 the trim is 32, and both header and viewport move
    // down by 32, leaving the margin of 10.
    const double h = layout.header().minY() - trim;

    appIcon_->setGeometry(qtRect({10, h + 5, 24, 24}, H));
    title_->setGeometry(qtRect({42, h + 17, 214, 18}, H));
    status_->setGeometry(qtRect({42, h + 2, 214, 15}, H));
    openButton_->setGeometry(qtRect({267, h + 5, 62, 26}, H));

    Rect vp = layout.viewport();
    vp.y -= trim;
    viewport_->setGeometry(qtRect(vp, H));
    // During a cross-fade the animations set these frames, and a layout caused by a new live image
    // must not pull them back. The group object stays around after it has finished, so its state
    // is tested as well as the pointer.
    if (!transition_ || transition_->state() != QAbstractAnimation::Running) {
        imageView_->setGeometry(viewport_->rect());
        outgoingImage_->setGeometry(viewport_->rect());
    }
    // The label is a child of the viewport, so the flip uses the viewport's height and not the
    // card's.
    placeholder_->setGeometry(qtRect({16, vp.height / 2 - 20, 284, 40}, vp.height));

    const bool permissionState = previewState_ == "permissionRequired";
    placeholder_->setVisible(!image);
    retry_->setGeometry(qtRect({12, 8, 100, 26}, H));
    reopen_->setGeometry(qtRect({120, 8, 100, 26}, H));
    permission_->setGeometry(qtRect({228, 8, 102, 26}, H));
    permission_->setVisible(permissionState);
    reopen_->setVisible(permissionState);
    // The footer row is shared: this button and the caption cover the same place, and since one
    // needs a missing image and the other a present one, they do not show together.
    retry_->setVisible(!image && previewState_ != "notRunning");
    caption_->setGeometry(qtRect({12, 9, 244, 16}, H));
    caption_->setVisible(image);
    previous_->setGeometry(qtRect({264, 7, 28, 24}, H));
    next_->setGeometry(qtRect({296, 7, 28, 24}, H));
    const bool steps = image && windows_.size() >= 2;
    previous_->setVisible(steps);
    next_->setVisible(steps);

    update();
    // Called on each layout, even when the size is unchanged, and after the children have their
    // frames. A handler that led back to updateLayout() would recurse.
    if (callbacks_.resizeCard)
        callbacks_.resizeCard(size);
}

// Drops both pictures and any running fade. The layout, previewState_ and displayedID_ are left as
// they are, so the placeholder appears only once updateLayout() has run again.
void WindowPreview::clearImages()
{
    if (transition_) {
        // A group stopped before its end does not emit finished(), so the handler in display()
        // that clears isSwitching_ does not run for it.
        transition_->stop();
        transition_->deleteLater();
        transition_ = nullptr;
    }
    if (imageView_) {
        imageView_->setImage(QImage());
        // A stopped fade can leave the view half transparent. If the next picture belongs to the
        // same window id, display() returns before it touches the opacity, so it has to be
        // restored here.
        imageView_->setOpacity(1);
        imageView_->setGeometry(viewport_->rect());
        outgoingImage_->setImage(QImage());
        outgoingImage_->setGeometry(viewport_->rect());
    }
}

void WindowPreview::present(const QImage& image, const ServerWindow& window) { display(image, window, "live", {}); }

void WindowPreview::updateCaption(const ServerWindow& window, const QString& mark)
{
    const QString title = window.title.empty() ? base::qtr(QT_TRANSLATE_NOOP("Tolvane", "应用窗口"))
                                               : QString::fromStdString(window.title);
    const QString suffix = mark.isEmpty() ? QString() : QStringLiteral(" · ") + mark;
    // The label is 244 wide; title and mark share 200, which leaves 44 for the position. A mark 50
    // wide leaves the title 150, while one 160 wide would leave 40 and is raised to the minimum of
    // 60.
    const int room = 200 - (suffix.isEmpty() ? 0 : caption_->fontMetrics().horizontalAdvance(suffix));
    const QString position = QStringLiteral("%1/%2 · ").arg(index() + 1).arg(windows_.size());
    caption_->setText(position + caption_->fontMetrics().elidedText(title, Qt::ElideMiddle, std::max(room, 60))
                      + suffix);
    // A screen reader reads the whole title, not what fits.
    caption_->setAccessibleName(position + title + suffix);
}

void WindowPreview::presentHidden(const ServerWindow& window, const QImage& windowIcon)
{
    const QString mark = window.minimised ? base::qtr(QT_TRANSLATE_NOOP("Tolvane", "已最小化"))
                                          : base::qtr(QT_TRANSLATE_NOOP("Tolvane", "在其他桌面"));
    const qreal ratio = devicePixelRatioF();
    // The cache is optional; without one the result is a null image and the icon picture is drawn
    // instead.
    const QImage last = services_.images ? services_.images->get(window.id) : QImage();
    QImage picture;
    if (!last.isNull()) {
        // The last image, dimmed, with the reason it is not live in its middle.
        picture = last.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Makes the painter work in logical units, so the font and badge keep their size on dense
        // screens: 800 pixels at a ratio of 2 are 400 units. QImage is copy-on-write, so nothing
        // drawn here reaches the cached image.
        picture.setDevicePixelRatio(ratio);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        const QSizeF size = QSizeF(picture.size()) / ratio;
        p.fillRect(QRectF(QPointF(0, 0), size), QColor(0, 0, 0, 110));
        QFont font;
        font.setPixelSize(12);
        p.setFont(font);
        // Measured after setFont(), since the width depends on it. Ten units of padding on either
        // side and a radius of half the height make the badge a pill.
        const double w = p.fontMetrics().horizontalAdvance(mark) + 20;
        const QRectF badge((size.width() - w) / 2, (size.height() - 24) / 2, w, 24);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 150));
        p.drawRoundedRect(badge, 12, 12);
        p.setPen(Qt::white);
        p.drawText(badge, Qt::AlignCenter, mark);
    } else {
        // Never shown: the window's icon (else the application's) and title fill the image area.
        picture = iconPicture(window, windowIcon, mark);
    }
    display(picture, window, "hidden", mark);
}

void WindowPreview::presentWithoutImage(const ServerWindow& window, const QImage& windowIcon)
{
    // Records what the picture is made from. presentHidden() leaves these two fields alone, even
    // when it draws an icon picture itself.
    drawnIcon_ = windowIcon;
    drawnTitle_ = window.title;
    display(iconPicture(window, windowIcon, {}), window, "iconOnly", {});
}

QImage WindowPreview::iconPicture(const ServerWindow& window, const QImage& windowIcon, const QString& mark) const
{
    const qreal ratio = devicePixelRatioF();
    // The picture gets the size of the viewport that a window of these proportions receives, so it
    // fills the area without scaling. Its pixel size is multiplied by the ratio: 300 by 200 at 1.5
    // gives 450 by 300.
    const Rect vp = PreviewLayout(true, {window.frame.width, window.frame.height}).viewport();
    QImage picture((QSizeF(vp.width, vp.height) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Here y runs downwards from the top, unlike in updateLayout(). In a viewport 200 high the
    // icon covers 56 to 104, the title 110 to 128 and the mark 130 to 146.
    const QRectF iconRect((vp.width - 48) / 2, vp.height / 2 - 44, 48, 48);
    if (!windowIcon.isNull())
        p.drawImage(iconRect, windowIcon);
    else
        p.drawPixmap(iconRect.toRect(), icon_.pixmap(QSize(48, 48), ratio));
    QFont font;
    font.setPixelSize(12);
    p.setFont(font);
    p.setPen(palette().color(QPalette::WindowText));
    const QString title = window.title.empty() ? base::qtr(QT_TRANSLATE_NOOP("Tolvane", "应用窗口"))
                                               : QString::fromStdString(window.title);
    p.drawText(QRectF(12, vp.height / 2 + 10, vp.width - 24, 18), Qt::AlignCenter,
               p.fontMetrics().elidedText(title, Qt::ElideMiddle, int(vp.width - 24)));
    if (!mark.isEmpty()) {
        font.setPixelSize(10);
        p.setFont(font);
        p.setPen(palette().color(QPalette::PlaceholderText));
        p.drawText(QRectF(12, vp.height / 2 + 30, vp.width - 24, 16), Qt::AlignCenter, mark);
    }
    return picture;
}

void WindowPreview::display(const QImage& image, const ServerWindow& window, const std::string& state,
                            const QString& mark)
{
    const std::optional<uint32_t> previousID = displayedID_;
    // Has to come before the new image and id are stored, while the view still holds the picture
    // of the old window.
    if (previousID != window.id)
        rememberShown();
    const QImage previousImage = imageView_->image();

    displayedSize_ = {window.frame.width, window.frame.height};
    displayedID_ = window.id;
    imageView_->setImage(image);
    previewState_ = state;
    updateCaption(window, mark);
    updateLayout();

    // A new image of the same window just replaces the old one. A fade already under way continues
    // with it instead of starting over at each refresh.
    if (previousID && *previousID == window.id)
        return;

    const int64_t epoch = ++animationEpoch_;
    // With a direction of 1 the new image enters from 14 to the right and the old one leaves 14 to
    // the left; -1 mirrors this. A direction of 0 or reduced motion gives a plain fade.
    const double shift = services_.reduceMotion ? 0 : double(transitionDirection_) * 14;
    // Read after updateLayout(), because a window of other proportions may just have resized the
    // viewport.
    const QRect bounds = viewport_->rect();
    if (transition_) {
        transition_->stop();
        transition_->deleteLater();
    }
    outgoingImage_->setImage(previousImage);
    outgoingImage_->setOpacity(1);
    outgoingImage_->setGeometry(bounds);
    imageView_->setOpacity(0);
    imageView_->setGeometry(bounds.translated(int(shift), 0));
    // The first picture on an empty card fades in as well but is not counted as a transition.
    if (!previousImage.isNull())
        ++transitionCount_;

    const int duration = services_.reduceMotion ? 80 : 220;
    QEasingCurve easing(QEasingCurve::BezierSpline);
    easing.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    transition_ = new QParallelAnimationGroup(this);
    // No start value is given, so each animation begins at the property's value when the group
    // starts. The opacities and frames set above are therefore the starting points and must be in
    // place before start().
    const auto animate = [&](QObject* target, const char* property, const QVariant& to) {
        auto* a = new QPropertyAnimation(target, property, transition_);
        a->setDuration(duration);
        a->setEasingCurve(easing);
        a->setEndValue(to);
        transition_->addAnimation(a);
    };
    animate(imageView_, "opacity", 1.0);
    animate(imageView_, "geometry", bounds);
    animate(outgoingImage_, "opacity", 0.0);
    animate(outgoingImage_, "geometry", bounds.translated(int(-shift), 0));
    QPointer<WindowPreview> self(this);
    connect(transition_, &QAbstractAnimation::finished, this, [self, epoch] {
        // The epoch ties the handler to its own fade: a late signal from a replaced group must not
        // clear the outgoing image or the switching flag of the newer one.
        if (!self || self->animationEpoch_ != epoch || self->stopped_)
            return;
        self->outgoingImage_->setImage(QImage());
        self->isSwitching_ = false;
        self->updateStepButtons();
    });
    transition_->start();
}

void WindowPreview::setOpaque(bool opaque)
{
    opaque_ = opaque;
    update();
}

// The translucent material lets a little of the desktop through; in opaque mode the whole
// rectangle is filled first, corners included.
void WindowPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 13, 13);
    QColor material = palette().color(QPalette::Window);
    material.setAlphaF(opaque_ ? 1.0 : 0.96);
    // The window's mask is a polygon in whole (scaled) pixels; every pixel it keeps is covered.
    if (opaque_)
        painter.fillRect(rect(), material);
    painter.fillPath(path, material);
    painter.setPen(QColor(0, 0, 0, 40));
    painter.drawPath(path);
}

void WindowPreview::enterEvent(QEnterEvent*)
{
    if (callbacks_.entered)
        callbacks_.entered();
}

// Moving onto a child such as a button sends the card no leave event, so `left` means that the
// pointer is off the whole card.
void WindowPreview::leaveEvent(QEvent*)
{
    if (callbacks_.left)
        callbacks_.left();
}

} // namespace tabulo
