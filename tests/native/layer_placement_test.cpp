// Where a panel sits on its Wayland output: right end or centred, never past the edges.
#include "native/platform/wayland/layer_placement.h"

#include <gtest/gtest.h>

namespace {

using tabulo::wayland::layerPlacement;

TEST(LayerPlacement, RightEndKeepsItsInsetAndCentredStaysCentred)
{
    struct Case {
        const char* name;
        QRect window;
        QRect output;
        bool anchoredRight;
        int top;
        int right;
    };
    const Case cases[] = {
        {"status item at the right end", {1187, 0, 93, 24}, {0, 0, 1280, 800}, true, 0, 0},
        {"saved inset from the right edge", {1087, 0, 93, 24}, {0, 0, 1280, 800}, true, 0, 100},
        {"second output to the right", {2467, 0, 93, 24}, {1280, 0, 1280, 800}, true, 0, 0},
        {"centred strip, odd width", {593, 0, 93, 24}, {0, 0, 1280, 800}, false, 0, 0},
        {"centred on an output further right", {1873, 0, 94, 24}, {1280, 0, 1280, 800}, false, 0, 0},
        {"below the output's top", {1187, 10, 93, 24}, {0, 0, 1280, 800}, true, 10, 0},
        // Qt heard of a narrower output before this connection did: never a negative margin.
        {"window past the right edge", {1187, 0, 93, 24}, {0, 0, 640, 400}, true, 0, 0},
        {"window above the output", {1187, -5, 93, 24}, {0, 0, 1280, 800}, true, 0, 0},
    };
    for (const auto& c : cases) {
        const auto p = layerPlacement(c.window, c.output);
        EXPECT_EQ(p.anchoredRight, c.anchoredRight) << c.name;
        EXPECT_EQ(p.top, c.top) << c.name;
        EXPECT_EQ(p.right, c.right) << c.name;
    }
}

} // namespace
