// Strip geometry: slots, controls and centred placement, in points with y up.
#include <gtest/gtest.h>

#include "native/strip/strip_layout.h"

namespace tabulo {
namespace {

// Checks the pure geometry of the strip with tables of worked numbers and no widgets. StripLayout
// takes an entry count, a maximum and a height, and derives the slot, scroll control and manager
// rectangles from them; StripPlacement then positions a strip of a given size on a screen.
// Coordinates have y pointing up, so the top of a screen is its y plus its height.
struct LayoutCase {
    const char* name;
    int64_t count, maximum;
    int64_t capacity;
    bool overflowing;
    double leading, width, nextX, managerX;
};

TEST(StripLayout, ComposesSlotsControlsAndManager)
{
    // Without overflow the slots start at 3 and a gap of 3 precedes the manager: for five, 3 + 5 *
    // 29 = 148, then 151, and 151 + 29 = 180. With overflow a 16-wide control sits on either side:
    // 16 + 8 * 29 = 248, then 264, and 264 + 29 = 293.
    const LayoutCase cases[] = {
        {"no entries keeps the 35-point floor", 0, 8, 0, false, 3, 35, 3, 6},
        {"five of eight", 5, 8, 5, false, 3, 180, 148, 151},
        {"equal count does not overflow", 8, 8, 8, false, 3, 267, 235, 238},
        {"one more than fits overflows", 9, 8, 8, true, 16, 293, 248, 264},
        {"smallest maximum", 3, 2, 2, true, 16, 119, 74, 90},
        {"twelve of twelve", 12, 12, 12, false, 3, 383, 351, 354},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StripLayout l(c.count, c.maximum, 24);
        EXPECT_EQ(l.slot(), 29);
        EXPECT_EQ(l.capacity(), c.capacity);
        EXPECT_EQ(l.overflowing(), c.overflowing);
        EXPECT_EQ(l.leading(), c.leading);
        EXPECT_EQ(l.width(), c.width);
        // The scroll control rectangles have values even when nothing overflows, so callers need
        // overflowing() to know whether they apply.
        EXPECT_EQ(l.previous(), (Rect {0, 0, 16, 24}));
        EXPECT_EQ(l.next(), (Rect {c.nextX, 0, 16, 24}));
        EXPECT_EQ(l.manager(), (Rect {c.managerX, 0, 29, 24}));
    }
}

TEST(StripLayout, SlotsAndIconsFollowTheLeadingEdgeAndHeight)
{
    const StripLayout fits(5, 8, 24);
    EXPECT_EQ(fits.app(0), (Rect {3, 0, 29, 24}));
    // A 16-point icon is centred in its slot: 3 + (29 - 16) / 2 = 9.5 across and (24 - 16) / 2 = 4
    // up.
    EXPECT_EQ(fits.icon(0), (Rect {9.5, 4, 16, 16}));
    EXPECT_EQ(fits.app(4), (Rect {119, 0, 29, 24}));

    const StripLayout overflowing(10, 8, 37);
    EXPECT_EQ(overflowing.app(1), (Rect {45, 0, 29, 37}));
    // The slot starts at 16 + 29 = 45, so the icon is at 51.5, and (37 - 16) / 2 = 10.5 up.
    EXPECT_EQ(overflowing.icon(1), (Rect {51.5, 10.5, 16, 16}));
    EXPECT_EQ(overflowing.previous().height, 37);
}

TEST(StripPlacement, CentresOnTheScreenAndItsTopBand)
{
    struct Case {
        const char* name;
        Rect screen;
        double menuBar, width, height;
        Rect expected;
    };
    // The first case centres the strip in the band: x = (1512 - 180) / 2 = 666 and y = 982 - 37 /
    // 2 - 12 = 951.5. In the second, centring in 20 points would give 960 and stick out above the
    // screen, so the strip is held at 982 - 24 = 958. The last screen's top is -200 + 1080 = 880,
    // which gives 856.
    const Case cases[] = {
        {"taller menu-bar band", {0, 0, 1512, 982}, 37, 180, 24, {666, 951.5, 180, 24}},
        {"strip taller than the band", {0, 0, 1512, 982}, 20, 180, 24, {666, 958, 180, 24}},
        {"equal heights", {0, 0, 1512, 982}, 24, 35, 24, {738.5, 958, 35, 24}},
        {"second screen", {1512, -200, 1920, 1080}, 24, 293, 24, {2325.5, 856, 293, 24}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StripPlacement::frame(c.screen, c.menuBar, c.width, c.height), c.expected);
    }
}

} // namespace
} // namespace tabulo
