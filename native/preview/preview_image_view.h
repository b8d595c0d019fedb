// An image scaled proportionally into its bounds, with an opacity that animations can drive.
#pragma once

#include <QImage>
#include <QWidget>

namespace tabulo {

class PreviewImageView final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity)
public:
    explicit PreviewImageView(QWidget* parent);

    const QImage& image() const { return image_; }
    void setImage(const QImage& image);
    // The image as drawn: fitted into the view at its device pixel ratio.
    QImage shownImage();
    double opacity() const { return opacity_; }
    void setOpacity(double opacity);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage image_;
    // The image scaled once per new image or size: repaints during a fade only blend it.
    QImage scaled_;
    double opacity_ = 1;
};

} // namespace tabulo
