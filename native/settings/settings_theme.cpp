// Light and dark colour sets and the style sheet that carries them to the window's widgets.
#include "native/settings/settings_theme.h"

namespace tabulo {

namespace {

QString css(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QColor withAlpha(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

} // namespace

SettingsTheme SettingsTheme::light() {
    SettingsTheme t;
    t.dark = false;
    t.window = QColor(0xf5, 0xf5, 0xf7);
    t.sidebar = QColor(0xe9, 0xe9, 0xed);
    t.card = QColor(0xff, 0xff, 0xff);
    t.text = QColor(0x1d, 0x1d, 0x1f);
    t.secondary = withAlpha(QColor(0x3c, 0x3c, 0x43), 165);
    t.tertiary = withAlpha(QColor(0x3c, 0x3c, 0x43), 110);
    t.quaternary = withAlpha(QColor(0x74, 0x74, 0x80), 36);
    t.separator = withAlpha(QColor(0x3c, 0x3c, 0x43), 45);
    t.rowAlternate = QColor(0xf4, 0xf4, 0xf6);
    t.accent = QColor(0x0a, 0x7a, 0xff);
    t.accentText = Qt::white;
    t.green = QColor(0x28, 0xa7, 0x45);
    t.orange = QColor(0xf0, 0x8a, 0x00);
    return t;
}

SettingsTheme SettingsTheme::darkTheme() {
    SettingsTheme t;
    t.dark = true;
    t.window = QColor(0x1e, 0x1e, 0x20);
    t.sidebar = QColor(0x28, 0x28, 0x2b);
    t.card = QColor(0x2c, 0x2c, 0x2e);
    t.text = QColor(0xf2, 0xf2, 0xf5);
    t.secondary = withAlpha(QColor(0xeb, 0xeb, 0xf5), 160);
    t.tertiary = withAlpha(QColor(0xeb, 0xeb, 0xf5), 95);
    t.quaternary = withAlpha(QColor(0x76, 0x76, 0x80), 70);
    t.separator = withAlpha(QColor(0xeb, 0xeb, 0xf5), 40);
    t.rowAlternate = QColor(0x33, 0x33, 0x36);
    t.accent = QColor(0x0a, 0x84, 0xff);
    t.accentText = Qt::white;
    t.green = QColor(0x32, 0xd7, 0x4b);
    t.orange = QColor(0xff, 0x9f, 0x0a);
    return t;
}

SettingsTheme SettingsTheme::fromPalette(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128 ? darkTheme() : light();
}

QPalette SettingsTheme::palette() const {
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, card);
    p.setColor(QPalette::AlternateBase, rowAlternate);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, dark ? QColor(0x3a, 0x3a, 0x3c) : QColor(0xff, 0xff, 0xff));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, accentText);
    p.setColor(QPalette::ToolTipBase, card);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, tertiary);
    p.setColor(QPalette::Light, dark ? QColor(0x4a, 0x4a, 0x4c) : QColor(0xff, 0xff, 0xff));
    p.setColor(QPalette::Midlight, dark ? QColor(0x3a, 0x3a, 0x3c) : QColor(0xe5, 0xe5, 0xea));
    p.setColor(QPalette::Mid, dark ? QColor(0x30, 0x30, 0x32) : QColor(0xc7, 0xc7, 0xcc));
    p.setColor(QPalette::Dark, dark ? QColor(0x18, 0x18, 0x1a) : QColor(0xa0, 0xa0, 0xa5));
    p.setColor(QPalette::Shadow, QColor(0, 0, 0, dark ? 160 : 60));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, tertiary);
    return p;
}

QString SettingsTheme::styleSheet() const {
    QString s;
    s += QStringLiteral("#settingsRoot { background: %1; }").arg(css(window));
    s += QStringLiteral("#sidebarPane { background: %1; border-right: 1px solid %2; }").arg(css(sidebar), css(separator));
    s += QStringLiteral("QListWidget#sidebar { background: transparent; border: none; outline: none; color: %1; }").arg(css(text));
    s += QStringLiteral("QListWidget#sidebar::item { height: 30px; padding-left: 8px; border-radius: 6px; margin: 1px 10px; }");
    s += QStringLiteral("QListWidget#sidebar::item:selected { background: %1; color: %2; }").arg(css(accent), css(accentText));
    s += QStringLiteral("QListWidget#sidebar::item:hover:!selected { background: %1; }").arg(css(quaternary));
    s += QStringLiteral("QLabel { color: %1; background: transparent; }").arg(css(text));
    s += QStringLiteral("QLabel[tone=\"secondary\"] { color: %1; }").arg(css(secondary));
    s += QStringLiteral("QLabel[tone=\"tertiary\"] { color: %1; }").arg(css(tertiary));
    s += QStringLiteral("#pageHeader { background: %1; border-bottom: 1px solid %2; }").arg(css(window), css(separator));
    s += QStringLiteral("#banner { background: %1; }").arg(css(quaternary));
    s += QStringLiteral("#searchBox { background: %1; border-radius: 8px; }").arg(css(quaternary));
    s += QStringLiteral("QLineEdit#searchField { background: transparent; border: none; color: %1; }").arg(css(text));
    s += QStringLiteral("QFrame[role=\"divider\"] { background: %1; border: none; }").arg(css(separator));
    s += QStringLiteral("QFrame[role=\"card\"] { background: %1; border-radius: 10px; border: 1px solid %2; }").arg(css(card), css(separator));
    s += QStringLiteral("QScrollArea { background: transparent; border: none; }");
    s += QStringLiteral("QScrollArea > QWidget > QWidget { background: transparent; }");
    s += QStringLiteral("QToolButton { color: %1; border: none; border-radius: 6px; padding: 3px 6px; background: transparent; }").arg(css(text));
    s += QStringLiteral("QToolButton:hover { background: %1; }").arg(css(quaternary));
    s += QStringLiteral("QToolButton:disabled { color: %1; }").arg(css(tertiary));
    s += QStringLiteral("QToolButton[symbol=\"true\"] { padding: 0px; border-radius: 5px; }");
    s += QStringLiteral("QToolButton[stepper=\"true\"] { padding: 0px; border: 1px solid %1; background: %2; font-size: 14px; }")
             .arg(css(separator), css(dark ? QColor(0x48, 0x48, 0x4a) : QColor(Qt::white)));
    s += QStringLiteral("QToolButton[stepper=\"true\"]:disabled { background: %1; }").arg(css(quaternary));
    s += QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }");
    s += QStringLiteral("QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 30px; }").arg(css(tertiary));
    s += QStringLiteral("QScrollBar::add-line, QScrollBar::sub-line { height: 0px; width: 0px; }");
    s += QStringLiteral("QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }");
    s += QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 6px; padding: 3px 12px; min-height: 18px; }")
             .arg(css(text), css(dark ? QColor(0x48, 0x48, 0x4a) : QColor(Qt::white)), css(separator));
    s += QStringLiteral("QPushButton:hover { border-color: %1; }").arg(css(tertiary));
    s += QStringLiteral("QPushButton:disabled { color: %1; background: %2; }").arg(css(tertiary), css(quaternary));
    s += QStringLiteral("QPushButton[prominent=\"true\"] { background: %1; color: %2; border: none; padding: 5px 16px; }").arg(css(accent), css(accentText));
    s += QStringLiteral("QComboBox { color: %1; background: %2; border: 1px solid %3; border-radius: 6px; padding: 2px 8px; }")
             .arg(css(text), css(dark ? QColor(0x48, 0x48, 0x4a) : QColor(Qt::white)), css(separator));
    s += QStringLiteral("QComboBox::drop-down { border: none; width: 18px; }");
    s += QStringLiteral("QComboBox::down-arrow { image: none; width: 0px; }");
    s += QStringLiteral("QComboBox QAbstractItemView { color: %1; background: %2; selection-background-color: %3; selection-color: %4; }")
             .arg(css(text), css(card), css(accent), css(accentText));
    s += QStringLiteral("QToolTip { color: %1; background: %2; border: 1px solid %3; }").arg(css(text), css(card), css(separator));
    return s;
}

QFont textFont(TextStyle style, QFont::Weight weight) {
    QFont font;
    int size = 13;
    switch (style) {
    case TextStyle::Body: size = 13; break;
    case TextStyle::Callout: size = 12; break;
    case TextStyle::Caption: size = 10; break;
    case TextStyle::Caption2: size = 10; break;
    case TextStyle::Title2: size = 17; break;
    case TextStyle::Subheadline: size = 11; break;
    }
    font.setPixelSize(size);
    font.setWeight(weight);
    return font;
}

} // namespace tabulo
