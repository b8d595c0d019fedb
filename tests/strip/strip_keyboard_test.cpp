// The strip by keyboard: the focus ring moves over the hit targets, scrolls at the edges, and keys act.
#include <gtest/gtest.h>

#include <QTest>

#include "native/platform/theme.h"
#include "native/strip/strip_view.h"
#include "support/fake_owner.h"

namespace tabulo {
namespace {

using testing::FakeOwner;

// Walks the keyboard focus across an overflowing strip in one long sequence, where each step
// starts from the ring position and scroll offset left by the one before. The focus value is an
// index into controls(), and -1 means no ring. Key presses that act on a target are recorded by
// the fake owner and compared at the end, so inserting a key in the middle changes the later
// expectations.
TEST(StripKeyboard, ArrowsHomeEndMoveTheRingAndKeysActOnItsTarget)
{
    FakeOwner owner;
    // Ten entries with room for eight leave offsets 0 to 2.
    owner.list = testing::entries(10);
    owner.maximum = 8;
    StripView strip(owner);
    owner.push(strip);
    strip.show();
    strip.focusFromKeyboard();
    ASSERT_EQ(strip.keyboardFocus(), 0);
    // Some platforms never activate a test window, so the pixel check runs only with real focus;
    // the rest of the test does not need it.
    if (QTest::qWaitForWindowActive(&strip, 1000) && strip.hasFocus()) {
        const QImage image = strip.grab().toImage();
        const QRect ring = strip.controls()[0]->geometry();
        const QColor accent = themeFor(strip.palette()).accent;
        const QColor edge = image.pixelColor(ring.center().x(), ring.top() + 1);
        EXPECT_LT(std::abs(edge.blue() - accent.blue()) + std::abs(edge.red() - accent.red()), 60) << "the ring shows";
    }

    const auto key = [&](int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&strip, Qt::Key(k), modifiers);
    };
    // Right and Down both advance by one, so the ring goes from 0 to 2, which is entry c.
    key(Qt::Key_Right);
    key(Qt::Key_Down);
    EXPECT_EQ(strip.keyboardFocus(), 2);
    key(Qt::Key_Return);
    key(Qt::Key_Space);
    key(Qt::Key_F10, Qt::ShiftModifier);
    key(Qt::Key_Menu);
    // Past the last visible icon the strip scrolls and the ring stays on the edge icon.
    for (int i = 0; i < 5; ++i)
        key(Qt::Key_Right);
    // Five steps from 2 reach 7, the last visible icon, without scrolling yet.
    EXPECT_EQ(strip.keyboardFocus(), 7);
    EXPECT_EQ(strip.offset(), 0);
    key(Qt::Key_Right);
    EXPECT_EQ(strip.offset(), 1);
    EXPECT_EQ(strip.keyboardFocus(), 7);
    key(Qt::Key_End);
    // End scrolls fully, to 10 - 8 = 2, as well as moving the ring.
    EXPECT_EQ(strip.offset(), 2);
    EXPECT_EQ(strip.keyboardFocus(), static_cast<int64_t>(strip.controls().size()) - 1) << "the trailing control";
    // Qt reports the keypad's Enter as a different key from Return, so it is pressed separately.
    key(Qt::Key_Enter);
    key(Qt::Key_Home);
    EXPECT_EQ(strip.offset(), 0);
    EXPECT_EQ(strip.keyboardFocus(), 0);
    key(Qt::Key_Left);
    EXPECT_EQ(strip.keyboardFocus(), 0);
    key(Qt::Key_Escape);
    EXPECT_EQ(strip.keyboardFocus(), -1);

    std::vector<std::string> acted;
    // Scrolling also makes the strip close cards and end hovering; those calls are dropped so that
    // only the effects of the keys are compared.
    for (const auto& call : owner.calls)
        if (call != "closeCard" && call != "leaveHover")
            acted.push_back(call);
    EXPECT_EQ(acted, (std::vector<std::string> {"launch c", "launch c", "menu c", "menu c", "allMenu", "returnFocus"}));
}

} // namespace
} // namespace tabulo
