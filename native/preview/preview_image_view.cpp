// Draws a window image fitted into the viewport, scaled once with a smooth filter.
#include "native/preview/preview_image_view.h"

#include <QPainter>

namespace tabulo {

// Paints one image centred in the widget at a given opacity, from a scaled copy built on first
// use. Setting a new image drops that copy, so the next paint or shownImage call rebuilds it;
// changing opacity keeps it.
PreviewImageView::PreviewImageView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PreviewImageView::setImage(const QImage& image)
{
    image_ = image;
    scaled_ = QImage();
    update();
}

void PreviewImageView::setOpacity(double opacity)
{
    opacity_ = opacity;
    update();
}

void PreviewImageView::resizeEvent(QResizeEvent*)
{
    // The copy survives only if it fills the new device-pixel size exactly; one fitted with empty
    // margins differs on one side and is rebuilt at the next use.
    if (!scaled_.isNull() && scaled_.size() != (QSizeF(size()) * devicePixelRatioF()).toSize())
        scaled_ = QImage();
}

QImage PreviewImageView::shownImage()
{
    const qreal ratio = devicePixelRatioF();
    if (scaled_.isNull() && !image_.isNull()) {
        scaled_ = image_.scaled((QSizeF(size()) * ratio).toSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        scaled_.setDevicePixelRatio(ratio);
    }
    return scaled_;
}

void PreviewImageView::paintEvent(QPaintEvent*)
{
    if (image_.isNull() || opacity_ <= 0)
        return;
    const qreal ratio = devicePixelRatioF();
    shownImage();
    const QSizeF shown = QSizeF(scaled_.size()) / ratio;
    QPainter painter(this);
    painter.setOpacity(opacity_);
    painter.drawImage(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), scaled_);
}

} // namespace tabulo
