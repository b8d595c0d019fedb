// Shared building blocks of the settings pages.
#include "native/settings/settings_widgets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QVariant>

#include "native/settings/settings_symbols.h"

namespace tabulo {

// Builds the labels, dividers, buttons and row backgrounds that settings pages are put together
// from. The label, divider and icon button helpers tag their widget with a dynamic property that
// the style sheet selects on. A widget made without a parent belongs to the caller. The painting
// classes instead keep a reference to the theme and read its colours at each paint, so the theme
// must outlive them.
QString qs(const std::string& text) { return QString::fromStdString(text); }

QLabel* styledLabel(const QString& text, TextStyle style, Tone tone, QFont::Weight weight, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(textFont(style, weight));
    if (tone == Tone::Secondary)
        label->setProperty("tone", "secondary");
    if (tone == Tone::Tertiary)
        label->setProperty("tone", "tertiary");
    // Without this QLabel guesses the format, and a text such as "<b>x</b>" would be rendered as
    // markup instead of shown as written.
    label->setTextFormat(Qt::PlainText);
    return label;
}

namespace {

// Shortens the text at each paint to the width it then has, so widening the label brings the words
// back and text() stays whole. The 20-pixel minimum lets a layout squeeze it below its text's
// width.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return {20, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRect area = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
        style()->drawItemText(&p, area, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(), shown,
                              foregroundRole());
    }
};

} // namespace

QLabel* elidedLabel(const QString& text, TextStyle style, Tone tone, QFont::Weight weight, QWidget* parent)
{
    QLabel* label = new ElidedLabel(text, parent);
    label->setFont(textFont(style, weight));
    if (tone == Tone::Secondary)
        label->setProperty("tone", "secondary");
    if (tone == Tone::Tertiary)
        label->setProperty("tone", "tertiary");
    label->setTextFormat(Qt::PlainText);
    // The tooltip is a copy of the text given here; a later setText() does not change it.
    label->setToolTip(text);
    // Ignored makes the layout disregard the text's natural width, so a long text cannot push its
    // row wider.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

QFrame* divider(QWidget* parent, Qt::Orientation orientation)
{
    auto* line = new QFrame(parent);
    line->setProperty("role", "divider");
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    return line;
}

QWidget* symbolLabel(const QString& symbol, const QString& title, const QColor& color, TextStyle style, Tone tone,
                     QLabel** titleOut, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* icon = new QLabel(box);
    // The icon is 2 pixels larger than the text: 15 for Body at 13, 12 for Caption at 10.
    const int size = textFont(style).pixelSize() + 2;
    icon->setPixmap(symbolPixmap(symbol, color, size));
    icon->setFixedSize(size, size);
    auto* text = styledLabel(title, style, tone, QFont::Normal, box);
    row->addWidget(icon);
    row->addWidget(text);
    row->addStretch(0);
    if (titleOut)
        *titleOut = text;
    return box;
}

ChevronPicker::ChevronPicker(const Theme& theme, QWidget* parent)
    : QComboBox(parent)
    , theme_(theme)
{
}

void ChevronPicker::paintEvent(QPaintEvent* event)
{
    QComboBox::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme_.secondary, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // At 120 by 24 this is (108, 12): the upper chevron peaks at y 7.5 and the lower one bottoms
    // out at 16.5.
    const QPointF c(width() - 12, height() / 2.0);
    p.drawPolyline(QPolygonF({c + QPointF(-3, -1.5), c + QPointF(0, -4.5), c + QPointF(3, -1.5)}));
    p.drawPolyline(QPolygonF({c + QPointF(-3, 1.5), c + QPointF(0, 4.5), c + QPointF(3, 1.5)}));
}

QToolButton* iconButton(const QString& symbol, const QString& label, bool disabled, const QColor& color,
                        std::function<void()> action, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setIcon(symbolIcon(symbol, color, 14));
    button->setIconSize(QSize(14, 14));
    button->setFixedSize(22, 24);
    button->setToolTip(label);
    button->setAccessibleName(label);
    button->setAutoRaise(true);
    button->setProperty("symbol", true);
    button->setEnabled(!disabled);
    // The connection owns the action and ends with the button. The action must not be empty, since
    // calling an empty std::function throws.
    QObject::connect(button, &QToolButton::clicked, button, [action = std::move(action)] { action(); });
    return button;
}

void retire(QWidget* widget)
{
    widget->hide();
    widget->setObjectName(QString());
    // Clearing the name and parent takes the widget out of name lookups and its old layout at
    // once, although it lives until the deferred delete.
    widget->setParent(nullptr);
    widget->deleteLater();
}

AlternatingRow::AlternatingRow(bool alternate, const Theme& theme, QWidget* parent)
    : QWidget(parent)
    , alternate_(alternate)
    , theme_(theme)
{
}

void AlternatingRow::setAlternate(bool alternate)
{
    if (alternate_ == alternate)
        return;
    alternate_ = alternate;
    update();
}

void AlternatingRow::paintEvent(QPaintEvent*)
{
    if (!alternate_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme_.rowAlternate);
    p.drawRoundedRect(QRectF(rect()), 6, 6);
}

// Leaves the page empty: refresh() is pure virtual, so filling it is up to the derived class. The
// model must outlive the page.
SettingsPage::SettingsPage(SettingsModel& model, const Theme& theme, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , theme_(theme)
{
}

} // namespace tabulo
