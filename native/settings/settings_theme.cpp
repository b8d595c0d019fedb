// The style sheet that carries the theme's colours to the settings window's widgets.
#include "native/settings/settings_theme.h"

namespace tabulo {

namespace {

// Turns a Theme into what the settings widgets are styled with: a palette, one long style sheet,
// and fonts that do not depend on the theme. Palette and sheet take their colours from the same
// theme, so both have to be rebuilt when it changes. The sheet picks widgets by class, object name
// and dynamic property, so those strings must match what the widgets carry. Its colours go through
// css(), which writes the four channels as 0 to 255: a half-transparent red becomes
// rgba(255,0,0,128).
QString css(const QColor& c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

} // namespace

QPalette settingsPalette(const Theme& t)
{
    QPalette p;
    p.setColor(QPalette::Window, t.window);
    p.setColor(QPalette::WindowText, t.text);
    p.setColor(QPalette::Base, t.card);
    p.setColor(QPalette::AlternateBase, t.rowAlternate);
    p.setColor(QPalette::Text, t.text);
    p.setColor(QPalette::Button, t.button);
    p.setColor(QPalette::ButtonText, t.text);
    p.setColor(QPalette::Highlight, t.accent);
    p.setColor(QPalette::HighlightedText, t.accentText);
    p.setColor(QPalette::ToolTipBase, t.card);
    p.setColor(QPalette::ToolTipText, t.text);
    p.setColor(QPalette::PlaceholderText, t.tertiary);
    p.setColor(QPalette::Light, t.light);
    p.setColor(QPalette::Midlight, t.midlight);
    p.setColor(QPalette::Mid, t.mid);
    p.setColor(QPalette::Dark, t.shade);
    p.setColor(QPalette::Shadow, t.shadow);
    // The calls above fill the active, inactive and disabled groups alike, so the disabled text
    // colours must come after them; set earlier, they would be overwritten with t.text.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, t.tertiary);
    return p;
}

// Appends the rules in a fixed order. Where two matching rules are equally specific the later one
// wins, so moving a line can change the look. The colours are copied into the string, which keeps
// no link to the theme.
QString settingsStyleSheet(const Theme& t)
{
    QString s;
    s += QStringLiteral("#settingsRoot { background: %1; }").arg(css(t.window));
    s += QStringLiteral("#sidebarPane { background: %1; border-right: 1px solid %2; }")
             .arg(css(t.sidebar), css(t.separator));
    s += QStringLiteral("QListWidget#sidebar { background: transparent; border: none; outline: none; color: %1; }")
             .arg(css(t.text));
    s += QStringLiteral(
        "QListWidget#sidebar::item { height: 30px; padding-left: 8px; border-radius: 6px; margin: 1px 10px; }");
    s += QStringLiteral("QListWidget#sidebar::item:selected { background: %1; color: %2; }")
             .arg(css(t.accent), css(t.accentText));
    // Without :!selected this rule would tie with the one above and, coming later, would put the
    // hover colour over a selected row's accent.
    s += QStringLiteral("QListWidget#sidebar::item:hover:!selected { background: %1; }").arg(css(t.quaternary));
    s += QStringLiteral("QLabel { color: %1; background: transparent; }").arg(css(t.text));
    // The tone property is set by styledLabel() and elidedLabel(). The attribute makes these rules
    // more specific than plain QLabel, so they win; a label without a tone keeps t.text.
    s += QStringLiteral("QLabel[tone=\"secondary\"] { color: %1; }").arg(css(t.secondary));
    s += QStringLiteral("QLabel[tone=\"tertiary\"] { color: %1; }").arg(css(t.tertiary));
    s += QStringLiteral("#pageHeader { background: %1; border-bottom: 1px solid %2; }")
             .arg(css(t.window), css(t.separator));
    s += QStringLiteral("#banner { background: %1; }").arg(css(t.quaternary));
    s += QStringLiteral("#searchBox { background: %1; border-radius: 8px; }").arg(css(t.quaternary));
    s += QStringLiteral("QLineEdit#searchField { background: transparent; border: none; color: %1; }").arg(css(t.text));
    s += QStringLiteral("QFrame[role=\"divider\"] { background: %1; border: none; }").arg(css(t.separator));
    s += QStringLiteral("QFrame[role=\"card\"] { background: %1; border-radius: 10px; border: 1px solid %2; }")
             .arg(css(t.card), css(t.separator));
    s += QStringLiteral("QScrollArea { background: transparent; border: none; }");
    // Reaches through the viewport to the page inside it, so the surface behind the scroll area
    // shows.
    s += QStringLiteral("QScrollArea > QWidget > QWidget { background: transparent; }");
    s += QStringLiteral(
             "QToolButton { color: %1; border: none; border-radius: 6px; padding: 3px 6px; background: transparent; }")
             .arg(css(t.text));
    s += QStringLiteral("QToolButton:hover { background: %1; }").arg(css(t.quaternary));
    s += QStringLiteral("QToolButton:disabled { color: %1; }").arg(css(t.tertiary));
    // Matches the property set by iconButton(). The general 6-pixel side padding would leave 10 of
    // that button's 22 pixels for a 14-pixel icon.
    s += QStringLiteral("QToolButton[symbol=\"true\"] { padding: 0px; border-radius: 5px; }");
    s += QStringLiteral(
             "QToolButton[stepper=\"true\"] { padding: 0px; border: 1px solid %1; background: %2; font-size: 14px; }")
             .arg(css(t.separator), css(t.control));
    s += QStringLiteral("QToolButton[stepper=\"true\"]:disabled { background: %1; }").arg(css(t.quaternary));
    s += QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }");
    s += QStringLiteral("QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 30px; }")
             .arg(css(t.tertiary));
    s += QStringLiteral("QScrollBar::add-line, QScrollBar::sub-line { height: 0px; width: 0px; }");
    s += QStringLiteral("QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }");
    s +=
        QStringLiteral(
            "QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 6px; padding: 3px 12px; min-height: 18px; }")
            .arg(css(t.text), css(t.control), css(t.separator));
    s += QStringLiteral("QPushButton:hover { border-color: %1; }").arg(css(t.tertiary));
    s += QStringLiteral("QPushButton:disabled { color: %1; background: %2; }").arg(css(t.tertiary), css(t.quaternary));
    s += QStringLiteral(
             "QPushButton[prominent=\"true\"] { background: %1; color: %2; border: none; padding: 5px 16px; }")
             .arg(css(t.accent), css(t.accentText));
    s += QStringLiteral(
             "QComboBox { color: %1; background: %2; border: 1px solid %3; border-radius: 6px; padding: 2px 8px; }")
             .arg(css(t.text), css(t.control), css(t.separator));
    // ChevronPicker draws its own chevrons 9 to 15 pixels from the right edge, within this
    // 18-pixel strip, so the style's arrow is removed below.
    s += QStringLiteral("QComboBox::drop-down { border: none; width: 18px; }");
    s += QStringLiteral("QComboBox::down-arrow { image: none; width: 0px; }");
    s +=
        QStringLiteral(
            "QComboBox QAbstractItemView { color: %1; background: %2; selection-background-color: %3; selection-color: %4; }")
            .arg(css(t.text), css(t.card), css(t.accent), css(t.accentText));
    s += QStringLiteral("QToolTip { color: %1; background: %2; border: 1px solid %3; }")
             .arg(css(t.text), css(t.card), css(t.separator));
    return s;
}

// Sizes the font in pixels, which symbolLabel() relies on: it reads pixelSize() back, and that is
// -1 for a font sized in points.
QFont textFont(TextStyle style, QFont::Weight weight)
{
    QFont font;
    int size = 13;
    switch (style) {
    case TextStyle::Body:
        size = 13;
        break;
    case TextStyle::Callout:
        size = 12;
        break;
    case TextStyle::Caption:
        size = 10;
        break;
    case TextStyle::Caption2:
        size = 10;
        break;
    case TextStyle::Title2:
        size = 17;
        break;
    case TextStyle::Subheadline:
        size = 11;
        break;
    }
    font.setPixelSize(size);
    font.setWeight(weight);
    return font;
}

} // namespace tabulo
