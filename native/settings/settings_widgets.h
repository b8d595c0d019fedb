// Small building blocks shared by the settings pages: text in a style, dividers, cards, rows.
#pragma once

#include <functional>

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QString>
#include <QToolButton>

#include "native/settings/settings_model.h"
#include "native/settings/settings_theme.h"

namespace tabulo {

enum class Tone { Primary, Secondary, Tertiary };

QLabel* styledLabel(const QString& text, TextStyle style, Tone tone = Tone::Primary,
                    QFont::Weight weight = QFont::Normal, QWidget* parent = nullptr);
// A one-line label that ends in "…" when its text does not fit; text() keeps the whole text.
QLabel* elidedLabel(const QString& text, TextStyle style, Tone tone = Tone::Primary,
                    QFont::Weight weight = QFont::Normal, QWidget* parent = nullptr);
QFrame* divider(QWidget* parent = nullptr, Qt::Orientation orientation = Qt::Horizontal);
// A label showing a symbol beside its title, as the original labelled symbols do.
QWidget* symbolLabel(const QString& symbol, const QString& title, const QColor& color, TextStyle style, Tone tone,
                     QLabel** titleOut = nullptr, QWidget* parent = nullptr);
// A small borderless symbol button; its label is both the tooltip and the accessible name.
QToolButton* iconButton(const QString& symbol, const QString& label, bool disabled, const QColor& color,
                        std::function<void()> action, QWidget* parent = nullptr);
// Detaches a widget and deletes it once control is back in the event loop, so a button may
// remove its own row from inside its click.
void retire(QWidget* widget);
QString qs(const std::string& text);

// A row whose background alternates with its neighbours, like an inset list.
// A pop-up button with the up-and-down chevrons of the original toolkit's menu picker.
class ChevronPicker : public QComboBox {
public:
    ChevronPicker(const Theme& theme, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Theme& theme_;
};

class AlternatingRow : public QWidget {
public:
    AlternatingRow(bool alternate, const Theme& theme, QWidget* parent = nullptr);
    void setAlternate(bool alternate);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool alternate_;
    const Theme& theme_;
};

// A page of the settings window: redraws from the model; `force` after the theme changed.
class SettingsPage : public QWidget {
public:
    SettingsPage(SettingsModel& model, const Theme& theme, QWidget* parent);
    virtual void refresh(SettingsField field, bool force) = 0;

protected:
    SettingsModel& model_;
    const Theme& theme_;
};

} // namespace tabulo
