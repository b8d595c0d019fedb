// Colours and fonts of the settings window, light or dark, in the system's text styles.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

namespace tabulo {

struct SettingsTheme {
    bool dark = false;
    QColor window, sidebar, card, text, secondary, tertiary, quaternary, separator, rowAlternate;
    QColor accent, accentText, green, orange;

    static SettingsTheme light();
    static SettingsTheme darkTheme();
    // Follows whatever palette the window currently has.
    static SettingsTheme fromPalette(const QPalette& palette);

    QPalette palette() const;
    QString styleSheet() const;
};

enum class TextStyle { Body, Callout, Caption, Caption2, Title2, Subheadline };

// Point sizes of the original text styles, as Qt logical pixels.
QFont textFont(TextStyle style, QFont::Weight weight = QFont::Normal);

} // namespace tabulo
