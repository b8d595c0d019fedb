// What the strip draws over an icon: the count badge, the progress bar and the attention mark.
#include <gtest/gtest.h>

#include <QVariantAnimation>

#include "native/platform/theme.h"
#include "native/strip/strip_view.h"
#include "support/fake_owner.h"

namespace tabulo {
namespace {

using testing::FakeOwner;

// Finds the marks by colour in a grabbed image of the strip rather than by asking the view where
// it drew them. The fixture's draw pushes the owner's present state into the strip and returns the
// picture, and columnsOf reports the horizontal span in which a colour occurs within chosen rows.
// Colours match by near, which allows a summed channel difference so that blended edge pixels can
// still count. Tests change the owner's badges or attention and then draw again.
bool near(QColor a, QColor b, int tolerance = 40)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= tolerance;
}

// The columns of `rows` in which some pixel is close to `color`: {first, last}, or {-1, -1}.
std::pair<int, int> columnsOf(const QImage& image, QColor color, int top, int bottom, int left = 0, int right = -1)
{
    if (right < 0)
        right = image.width() - 1;
    std::pair<int, int> found {-1, -1};
    for (int x = left; x <= right; ++x)
        for (int y = top; y <= bottom; ++y)
            if (near(image.pixelColor(x, y), color)) {
                // Columns are visited from left to right, so the first match fixes the start and
                // each later one moves the end; gaps between them are not reported.
                if (found.first < 0)
                    found.first = x;
                found.second = x;
                // One matching pixel settles a column, so this leaves only the row loop.
                break;
            }
    return found;
}

class StripMarksTest : public ::testing::Test {
protected:
    void SetUp() override { owner.list = testing::entries(3); }

    // The strip is created once and kept, because whether an icon pulses depends on whether it was
    // already marked in the previous state.
    QImage draw()
    {
        if (!strip)
            strip = std::make_unique<StripView>(owner);
        owner.push(*strip);
        return strip->grab().toImage();
    }

    FakeOwner owner;
    std::unique_ptr<StripView> strip;
};

TEST_F(StripMarksTest, CountBadgeSitsAtTheIconsTopRightAndCapsAt99)
{
    // Slot 1 spans x 32...61, its icon 38...54.
    const QColor red = StripView::countColor;
    EXPECT_EQ(columnsOf(draw(), red, 0, 10).first, -1) << "no badge without a count";

    owner.badges["b"] = {3, {}, false};
    const auto small = columnsOf(draw(), red, 0, 10);
    EXPECT_GE(small.first, 32);
    EXPECT_LE(small.second, 61);
    // The icon ends at 54 and the slot at 61, so the badge overhangs the icon while staying within
    // the slot.
    EXPECT_GE(small.second, 54) << "past the icon's right edge";

    owner.badges["b"] = {100, {}, false};
    const auto wide = columnsOf(draw(), red, 0, 10);
    EXPECT_LT(wide.first, small.first) << "99+ is wider than 3";
    EXPECT_LE(wide.second, 61) << "and stays inside its slot";
    EXPECT_EQ(columnsOf(draw(), red, 11, 23).first, -1) << "the badge keeps to the top";
}

TEST_F(StripMarksTest, ProgressBarUnderTheIconFillsItsShare)
{
    const QColor accent = themeFor(QPalette()).accent;
    // Replaces a's badge with one that has only progress, then looks at rows 20 and 21 within slot
    // 0, so that nothing else on the strip counts.
    const auto fill = [&](double progress) {
        owner.badges["a"] = {{}, progress, false};
        return columnsOf(draw(), accent, 20, 21, 3, 31);
    };
    // Slot 0's icon spans x 9.5...25.5.
    const auto full = fill(1.0);
    EXPECT_NEAR(full.first, 10, 1);
    EXPECT_NEAR(full.second, 25, 1);
    // The 16-wide icon starts at 9.5, so half of the bar ends at 9.5 + 8 = 17.5; the tolerance of
    // one pixel absorbs the rounding.
    const auto half = fill(0.5);
    EXPECT_NEAR(half.first, 10, 1);
    EXPECT_NEAR(half.second, 17, 1);
    EXPECT_EQ(fill(0.0).first, -1);
}

TEST_F(StripMarksTest, AttentionPulsesBrieflyUnlessMotionIsReduced)
{
    const QColor orange = themeFor(QPalette()).orange;
    // A first state without marks, so that c counts as newly marked in the next one.
    draw();
    EXPECT_EQ(strip->attentionAnimation(), nullptr);

    owner.attention = {"c"};
    const QImage marked = draw();
    // Slot 2 runs from 3 + 2 * 29 = 61 to 90.
    EXPECT_NE(columnsOf(marked, orange, 0, 23, 61, 90).first, -1) << "the mark shows on slot 2";
    EXPECT_EQ(columnsOf(marked, orange, 0, 23, 3, 60).first, -1) << "and on no other";
    QVariantAnimation* pulse = strip->attentionAnimation();
    ASSERT_NE(pulse, nullptr);
    EXPECT_LE(pulse->totalDuration(), 2000) << "the pulse stops by itself";
    // Jumping to the end finishes the pulse at once, without waiting in real time, and the view
    // then no longer reports it.
    pulse->setCurrentTime(pulse->totalDuration());
    EXPECT_EQ(strip->attentionAnimation(), nullptr);

    // Staying marked does not pulse again; an urgent count from the application marks too.
    draw();
    EXPECT_EQ(strip->attentionAnimation(), nullptr);
    // Icon a becomes marked for the first time here, which would normally pulse; only reduced
    // motion holds the animation back while the mark is still drawn.
    owner.reduce = true;
    owner.badges["a"] = {{}, {}, true};
    EXPECT_NE(columnsOf(draw(), orange, 0, 23, 3, 31).first, -1);
    EXPECT_EQ(strip->attentionAnimation(), nullptr) << "still with reduce-motion on";
}

} // namespace
} // namespace tabulo
