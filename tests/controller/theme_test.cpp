// One theme for every surface: which appearance is shown, and the palettes the strip, the cards,
// the menus and the settings window get from it.
#include <cstdlib>
#include <optional>

#include <QApplication>
#include <QMenu>
#include <QWidget>

#include <gtest/gtest.h>

#include "native/platform/appearance.h"
#include "native/platform/theme.h"
#include "native/settings/settings_theme.h"

namespace tabulo {
namespace {

// The application palette of a light or a dark system, restored afterwards.
class SystemAppearance {
public:
    explicit SystemAppearance(bool dark)
        : saved_(QApplication::palette())
    {
        QPalette system = QApplication::palette();
        system.setColor(QPalette::Window, dark ? QColor(35, 35, 35) : QColor(239, 239, 239));
        QApplication::setPalette(system);
    }
    ~SystemAppearance() { QApplication::setPalette(saved_); }

private:
    QPalette saved_;
};

TEST(Theme, TheSystemOrAForcedAppearanceDecidesWhatEverySurfaceShows)
{
    struct Case {
        const char* name;
        bool systemDark;
        std::optional<bool> forced;
        bool dark;
    };
    const Case cases[] = {
        {"a light system", false, std::nullopt, false},
        {"a dark system", true, std::nullopt, true},
        {"dark forced on a light system", false, true, true},
        {"light forced on a dark system", true, false, false},
    };
    const QColor lightAccent(0, 122, 255);
    const QColor darkAccent(10, 132, 255);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SystemAppearance system(c.systemDark);
        EXPECT_EQ(appearanceIsDark(c.forced), c.dark);

        // The strip and the cards: forced, they carry the theme's surface palette; else the system's.
        QWidget strip;
        QMenu menu;
        for (QWidget* surface : {&strip, static_cast<QWidget*>(&menu)}) {
            applyAppearance(surface, c.forced);
            EXPECT_EQ(isDark(surface->palette()), c.dark);
            EXPECT_EQ(themeFor(surface->palette()).accent, c.dark ? darkAccent : lightAccent);
            if (c.forced) {
                EXPECT_EQ(surface->palette().color(QPalette::Highlight), c.dark ? darkAccent : lightAccent);
            }
        }

        // The settings window: the same decision and the same accent.
        const Theme& theme = Theme::of(appearanceIsDark(c.forced));
        const QPalette settings = settingsPalette(theme);
        EXPECT_EQ(isDark(settings), c.dark);
        EXPECT_EQ(settings.color(QPalette::Highlight), c.dark ? darkAccent : lightAccent);
        EXPECT_TRUE(settingsStyleSheet(theme).contains(QStringLiteral("rgba(%1,%2,%3,255)")
                                                           .arg(theme.accent.red())
                                                           .arg(theme.accent.green())
                                                           .arg(theme.accent.blue())));
    }
}

TEST(Theme, EachPaletteReadsBackAsItsOwnAppearance)
{
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const Theme& theme = Theme::of(dark);
        EXPECT_EQ(theme.dark, dark);
        EXPECT_EQ(isDark(theme.surfacePalette()), dark);
        EXPECT_EQ(isDark(settingsPalette(theme)), dark);
        EXPECT_EQ(&themeFor(theme.surfacePalette()), &theme);
        // Text stands out from what it is drawn on.
        EXPECT_GT(std::abs(theme.surfaceText.lightness() - theme.surface.lightness()), 150);
        EXPECT_GT(std::abs(theme.text.lightness() - theme.window.lightness()), 150);
    }
}

TEST(Theme, AnAppearanceNoLongerForcedHandsTheSurfaceBackToTheSystem)
{
    SystemAppearance system(false);
    QWidget card;
    applyAppearance(&card, true);
    ASSERT_TRUE(isDark(card.palette()));
    applyAppearance(&card, std::nullopt);
    EXPECT_FALSE(isDark(card.palette()));
    EXPECT_EQ(card.palette().color(QPalette::Window), QApplication::palette().color(QPalette::Window));
}

} // namespace
} // namespace tabulo
