// The two colour sets, the surfaces' palette and the dark test.
#include "native/platform/theme.h"

#include <QGuiApplication>

namespace tabulo {

namespace {

// Builds one light and one dark Theme and hands out references to them, chosen by a flag or by how
// light a palette's window colour is. surfacePalette() spreads a theme's surface colours over the
// roles of a QPalette. isDark() is the one test behind both themeFor() and the unforced case of
// appearanceIsDark().
QColor withAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

// makeDark() fills the same fields, so a colour added here needs its counterpart there.
Theme makeLight()
{
    Theme t;
    t.dark = false;
    // The desktop's light system blue; its dark variant is (10, 132, 255).
    t.accent = QColor(0, 122, 255);
    t.accentText = Qt::white;

    t.surface = QColor(246, 246, 246);
    t.surfaceText = QColor(28, 28, 30);
    t.surfaceField = QColor(255, 255, 255);
    t.surfaceControl = QColor(236, 236, 236);
    t.surfaceMuted = QColor(110, 110, 115);

    t.window = QColor(0xf5, 0xf5, 0xf7);
    t.sidebar = QColor(0xe9, 0xe9, 0xed);
    t.card = QColor(0xff, 0xff, 0xff);
    t.text = QColor(0x1d, 0x1d, 0x1f);
    // This and the next line share one base colour at about 65% and 43% opacity (165 and 110 of
    // 255), so what shows depends on the background beneath.
    t.secondary = withAlpha(QColor(0x3c, 0x3c, 0x43), 165);
    t.tertiary = withAlpha(QColor(0x3c, 0x3c, 0x43), 110);
    t.quaternary = withAlpha(QColor(0x74, 0x74, 0x80), 36);
    t.separator = withAlpha(QColor(0x3c, 0x3c, 0x43), 45);
    t.rowAlternate = QColor(0xf4, 0xf4, 0xf6);
    t.control = QColor(0xff, 0xff, 0xff);
    t.green = QColor(0x28, 0xa7, 0x45);
    t.orange = QColor(0xf0, 0x8a, 0x00);
    t.switchOff = QColor(0xd9, 0xd9, 0xde);

    t.button = QColor(0xff, 0xff, 0xff);
    t.light = QColor(0xff, 0xff, 0xff);
    t.midlight = QColor(0xe5, 0xe5, 0xea);
    t.mid = QColor(0xc7, 0xc7, 0xcc);
    t.shade = QColor(0xa0, 0xa0, 0xa5);
    t.shadow = QColor(0, 0, 0, 60);
    return t;
}

Theme makeDark()
{
    Theme t;
    t.dark = true;
    t.accent = QColor(10, 132, 255);
    t.accentText = Qt::white;

    t.surface = QColor(40, 40, 42);
    t.surfaceText = QColor(236, 236, 236);
    t.surfaceField = QColor(30, 30, 32);
    t.surfaceControl = QColor(58, 58, 60);
    t.surfaceMuted = QColor(152, 152, 157);

    t.window = QColor(0x1e, 0x1e, 0x20);
    t.sidebar = QColor(0x28, 0x28, 0x2b);
    t.card = QColor(0x2c, 0x2c, 0x2e);
    t.text = QColor(0xf2, 0xf2, 0xf5);
    t.secondary = withAlpha(QColor(0xeb, 0xeb, 0xf5), 160);
    t.tertiary = withAlpha(QColor(0xeb, 0xeb, 0xf5), 95);
    t.quaternary = withAlpha(QColor(0x76, 0x76, 0x80), 70);
    t.separator = withAlpha(QColor(0xeb, 0xeb, 0xf5), 40);
    t.rowAlternate = QColor(0x33, 0x33, 0x36);
    t.control = QColor(0x48, 0x48, 0x4a);
    t.green = QColor(0x32, 0xd7, 0x4b);
    t.orange = QColor(0xff, 0x9f, 0x0a);
    t.switchOff = QColor(0x5a, 0x5a, 0x5e);

    t.button = QColor(0x3a, 0x3a, 0x3c);
    t.light = QColor(0x4a, 0x4a, 0x4c);
    t.midlight = QColor(0x3a, 0x3a, 0x3c);
    t.mid = QColor(0x30, 0x30, 0x32);
    t.shade = QColor(0x18, 0x18, 0x1a);
    // The last argument is the opacity: 160 of 255 is about 63%, against 24% in the light set.
    t.shadow = QColor(0, 0, 0, 160);
    return t;
}

} // namespace

const Theme& Theme::of(bool dark)
{
    // Both sets are built on the first call, whichever is asked for, and live until the program
    // ends, so the returned reference stays valid.
    static const Theme light = makeLight();
    static const Theme darkTheme = makeDark();
    return dark ? darkTheme : light;
}

QPalette Theme::surfacePalette() const
{
    // This constructor derives a whole palette from one colour, which covers the roles not set
    // below.
    QPalette p(surface);
    p.setColor(QPalette::Window, surface);
    p.setColor(QPalette::WindowText, surfaceText);
    p.setColor(QPalette::Base, surfaceField);
    p.setColor(QPalette::AlternateBase, surfaceControl);
    p.setColor(QPalette::Text, surfaceText);
    p.setColor(QPalette::Button, surfaceControl);
    p.setColor(QPalette::ButtonText, surfaceText);
    p.setColor(QPalette::ToolTipBase, surfaceField);
    p.setColor(QPalette::ToolTipText, surfaceText);
    p.setColor(QPalette::PlaceholderText, surfaceMuted);
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, accentText);
    p.setColor(QPalette::Link, accent);
    // Must come after the calls above: setColor() without a group writes all groups, the disabled
    // one included, and would overwrite these.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, surfaceMuted);
    return p;
}

// Lightness runs from 0 to 255: the dark surface (40, 40, 42) gives 41 and is dark, the light one
// gives 246. Exactly 128 counts as light.
bool isDark(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

const Theme& themeFor(const QPalette& palette) { return Theme::of(isDark(palette)); }

bool appearanceIsDark(std::optional<bool> forced)
{
    // Tests whether a choice was made, not its value: a forced `false` means light and skips the
    // palette.
    if (forced)
        return *forced;
    return isDark(QGuiApplication::palette());
}

} // namespace tabulo
