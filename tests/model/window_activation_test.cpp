// Which window a click on an application activates, and when the desktop changes first.
#include <gtest/gtest.h>

#include "native/model/window_activation.h"

namespace tabulo {
namespace {

// The desktop half of an expected choice when no switch is needed. It cannot be 0, because 0 is a
// real desktop in these cases.
constexpr std::nullopt_t stay = std::nullopt;

// Place is weighed first, then kind, then stacking: a dialog on this desktop beats a normal window
// elsewhere, and a normal window beats a dialog stacked above it in the same place.
TEST(WindowActivation, PrefersThisDesktopThenTheMostRecentWindowElsewhere)
{
    // Windows bottom to top: {id, desktop, normal}.
    struct Case {
        const char* name;
        std::vector<ActivationWindow> windows;
        // Empty when the current desktop is unknown. Place is then ignored: the top-most window is
        // chosen and no switch is asked for.
        std::optional<uint32_t> current;
        // The window id and the desktop to switch to first: {2, 3u} means desktop 3, then window
        // 2. Id 0 stands for no window.
        ActivationChoice expected;
    };
    const std::vector<Case> cases = {
        {"the top-most here", {{1, 0, true}, {2, 0, true}}, 0, {2, stay}},
        {"here beats a more recent one elsewhere", {{1, 0, true}, {2, 1, true}}, 0, {1, stay}},
        {"minimised ones here count as here (activating restores them)",
         {{1, 0, true}, {2, 0, true}, {3, 2, true}},
         0,
         {2, stay}},
        {"a window on every desktop is here", {{1, 2, true}, {2, everyDesktop, true}}, 1, {2, stay}},
        {"a window naming no desktop is here", {{1, 2, true}, {2, std::nullopt, true}}, 1, {2, stay}},
        {"a normal window beats a more recent dialog", {{1, 0, true}, {2, 0, false}}, 0, {1, stay}},
        {"only a dialog here: the dialog", {{1, 3, true}, {2, 0, false}}, 0, {2, stay}},
        {"none here: the most recent elsewhere, after a switch", {{1, 1, true}, {2, 3, true}}, 0, {2, 3u}},
        {"none here: a normal one elsewhere beats a dialog", {{1, 1, true}, {2, 3, false}}, 0, {1, 1u}},
        {"no desktops known: the top-most", {{1, 1, true}, {2, 3, true}}, std::nullopt, {2, stay}},
        {"no windows: nothing", {}, 0, {0, stay}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chooseActivation(c.windows, c.current), c.expected);
    }
}

} // namespace
} // namespace tabulo
