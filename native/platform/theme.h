// The colours of the light and dark appearance, and the one rule that tells which one is shown.
#pragma once

#include <optional>

#include <QColor>
#include <QPalette>

namespace tabulo {

struct Theme {
    bool dark = false;

    // The desktop's blue (active marks, selections, prominent buttons) and text drawn on it.
    QColor accent, accentText;

    // Surfaces over the desktop: the strip and its status window, the centred panel, the cards
    // and the menus.
    QColor surface, surfaceText, surfaceField, surfaceControl, surfaceMuted;

    // The settings window: its background, sidebar and cards, text in four strengths, lines,
    // alternate rows, the fill of buttons and fields, the status colours and a switch that is off.
    QColor window, sidebar, card, text, secondary, tertiary, quaternary, separator, rowAlternate;
    QColor control, green, orange, switchOff;
    // The window palette's button and bevel shades.
    QColor button, light, midlight, mid, shade, shadow;

    static const Theme& of(bool dark);

    // The palette every surface is drawn with when an appearance is forced.
    QPalette surfacePalette() const;
};

// Dark when the palette's window colour is: the one test of dark against light.
bool isDark(const QPalette& palette);

// The theme a widget with this palette is drawn in.
const Theme& themeFor(const QPalette& palette);

// A forced appearance wins; otherwise the application's palette, and with it the system, decides.
bool appearanceIsDark(std::optional<bool> forced);

} // namespace tabulo
