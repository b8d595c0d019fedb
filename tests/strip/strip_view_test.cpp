// The strip view driven through a fake owner: hit targets, scrolling, animation epochs, placement.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include <QAbstractAnimation>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTest>
#include <QWheelEvent>

#include "native/strip/strip_action_button.h"
#include "native/strip/strip_view.h"
#include "support/fake_owner.h"

namespace tabulo {
namespace {

using testing::FakeOwner;

// Exercises the strip view against a fake owner: tests edit the owner's list, flags and screens,
// push them as a state, and read back geometry, button texts and recorded calls. Icon buttons come
// first in controls(), then the two scroll buttons if the entries overflow, then the manager, and
// many checks index by that order. A scroll step changes the offset at once, rebuilds the buttons
// and lays a temporary transition over them, so offsets can be checked without waiting. Animations
// are finished by hand, and the epoch tells an outdated completion from the current one.
std::vector<std::string> labels(const StripView& strip)
{
    std::vector<std::string> out;
    for (const auto* button : strip.controls())
        out.push_back(button->toolTip().toStdString());
    return out;
}

// Follows the order of controls(); when overflowing, the backward and forward scroll buttons are
// at 8 and 9 after eight icons.
std::vector<bool> enabled(const StripView& strip)
{
    std::vector<bool> out;
    for (const auto* button : strip.controls())
        out.push_back(button->isEnabled());
    return out;
}

// Runs the strip's current scroll animation to its end, as the event loop would.
void finishAnimation(QAbstractAnimation* animation)
{
    ASSERT_NE(animation, nullptr);
    animation->setCurrentTime(animation->totalDuration());
}

// Delivers the event straight to the target, without hit testing, so the fixed position (5, 5)
// does not select the receiver.
void wheel(QWidget& target, QPoint pixelDelta, QPoint angleDelta)
{
    QWheelEvent event(QPointF(5, 5), QPointF(5, 5), pixelDelta, angleDelta, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&target, &event);
}

class StripViewTest : public ::testing::Test {
protected:
    // Ten entries, a to j, overflow the eight visible slots, so offsets run from 0 to 2 unless a
    // test replaces the list.
    void SetUp() override { owner.list = testing::entries(10); }

    // Each call replaces the strip with a new one at offset 0, but the owner's recorded calls
    // stay.
    StripView& make()
    {
        strip = std::make_unique<StripView>(owner);
        owner.push(*strip);
        return *strip;
    }

    // Comes before the strip so that it is still there while the strip is destroyed.
    FakeOwner owner;
    std::unique_ptr<StripView> strip;
};

TEST_F(StripViewTest, FittingEntriesHaveNoScrollControlsAndIgnoreScrolling)
{
    owner.list = testing::entries(5);
    owner.running = {"b"};
    StripView& view = make();
    EXPECT_EQ(view.size(), QSize(180, 24));
    EXPECT_EQ(owner.statusItemLength, 180);
    EXPECT_EQ(labels(view),
              (std::vector<std::string> {"App a，打开", "App b，切换", "App c，打开", "App d，打开", "App e，打开",
                                         "所有应用与设置"}));
    // The second slot starts at 3 + 29 = 32.
    EXPECT_EQ(view.controls()[1]->geometry(), QRect(32, 0, 29, 24));
    EXPECT_EQ(view.controls().back()->geometry(), QRect(151, 0, 29, 24));

    view.scrollWheel(0, -50, true);
    view.scrollBy(1);
    EXPECT_EQ(view.offset(), 0);
    // Wheel distance is not stored while everything fits; otherwise it could cause a step as soon
    // as the list grows.
    EXPECT_EQ(view.accumulated(), 0);
    EXPECT_EQ(view.scrollEpoch(), 0);
    EXPECT_EQ(view.scrollAnimationCount(), 0);
    EXPECT_TRUE(owner.calls.empty());
}

TEST_F(StripViewTest, OverflowingEntriesScrollWithinTheirRange)
{
    StripView& view = make();
    EXPECT_EQ(view.width(), 293);
    const auto names = labels(view);
    EXPECT_EQ(names.front(), "App a，打开");
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
              (std::vector<std::string> {"向左滚动应用", "向右滚动应用", "所有应用与设置"}));
    // At offset 0 only the backward button, at index 8, is disabled.
    EXPECT_EQ(enabled(view), (std::vector<bool> {true, true, true, true, true, true, true, true, false, true, true}));

    view.scrollBy(5);
    // A step of 5 is cut to the last possible offset, 10 - 8 = 2.
    EXPECT_EQ(view.offset(), 2);
    EXPECT_EQ(labels(view).front(), "App c，打开");
    EXPECT_EQ(labels(view)[7], "App j，打开");
    EXPECT_EQ(enabled(view)[8], true);
    EXPECT_EQ(enabled(view)[9], false);
    EXPECT_EQ(owner.calls, (std::vector<std::string> {"closeCard"}));

    // Retired buttons leave the strip's children at once.
    EXPECT_EQ(view.findChildren<StripActionButton*>(Qt::FindDirectChildrenOnly).size(), 11);

    const int64_t epoch = view.scrollEpoch();
    view.scrollBy(1);
    // A step that cannot move changes neither the offset nor the epoch and starts no animation.
    EXPECT_EQ(view.offset(), 2);
    EXPECT_EQ(view.scrollEpoch(), epoch);
    EXPECT_EQ(view.scrollAnimationCount(), 1);

    // Steps from the bridge may be anything: they saturate at the ends.
    view.scrollBy(std::numeric_limits<int64_t>::min());
    EXPECT_EQ(view.offset(), 0);
    view.scrollBy(std::numeric_limits<int64_t>::max());
    EXPECT_EQ(view.offset(), 2);

    // Fewer entries pull the window back so that the last slot shows the last entry.
    owner.list.resize(9);
    owner.push(view);
    EXPECT_EQ(view.offset(), 1);
    EXPECT_EQ(labels(view)[7], "App i，打开");
    owner.list.resize(3);
    owner.push(view);
    // Three entries fit, so no offset other than 0 is possible.
    EXPECT_EQ(view.offset(), 0);
}

// The strongest alpha the strip paints in a column range, with black as the label colour.
int maxAlpha(StripView& view, int fromX, int toX)
{
    QPalette palette = view.palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    view.setPalette(palette);
    QImage image(view.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Passing DrawChildren alone leaves out the background fill, which with an opaque palette
    // would hide the alpha being measured.
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int best = 0;
    for (int x = fromX; x <= toX; ++x)
        for (int y = 0; y < image.height(); ++y)
            best = std::max(best, image.pixelColor(x, y).alpha());
    return best;
}

TEST_F(StripViewTest, ChevronsDimWhenNoStepIsPossible)
{
    StripView& view = make();
    // Ink is read as alpha: no background beneath it.
    QPalette clear = view.palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    view.setPalette(clear);
    // 0.25 of full ink on the left at offset 0, 0.8 on the right (next control at x 248).
    EXPECT_LE(maxAlpha(view, 2, 11), 70);
    // Of a full alpha of 255, 0.8 is 204 and 0.25 is about 64, so the limits of 180 and 70
    // separate the two with room for rounding.
    EXPECT_GE(maxAlpha(view, 250, 259), 180);
    view.scrollBy(2);
    finishAnimation(view.scrollAnimation());
    EXPECT_GE(maxAlpha(view, 2, 11), 180);
    EXPECT_LE(maxAlpha(view, 250, 259), 70);
}

TEST_F(StripViewTest, ButtonsRouteClicksHoverAndRightClicksToTheOwner)
{
    owner.list = testing::entries(5);
    StripView& view = make();
    StripActionButton* c = view.controls()[2];
    StripActionButton* manager = view.controls().back();

    QTest::mouseClick(c, Qt::LeftButton);
    QTest::mouseClick(c, Qt::RightButton);
    QTest::mouseClick(manager, Qt::RightButton); // no context action: nothing at all
    QTest::mouseClick(manager, Qt::LeftButton);

    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    QApplication::sendEvent(c, &enter);
    EXPECT_EQ(view.hovered(), 2);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(c, &leave);
    EXPECT_EQ(view.hovered(), -1);
    // Entering a control that is not an icon closes the open card instead of reporting a hover.
    QApplication::sendEvent(manager, &enter);

    // The number after "hover c" is the slot's left edge, 3 + 2 * 29 = 61.
    EXPECT_EQ(owner.calls,
              (std::vector<std::string> {"launch c", "menu c", "allMenu", "hover c 61", "leaveHover", "closeCard"}));

    // A button without actions does nothing when clicked.
    c->clearActions();
    // Cleared so that the earlier clicks do not hide a call made by the emptied button.
    owner.calls.clear();
    QTest::mouseClick(c, Qt::LeftButton);
    EXPECT_TRUE(owner.calls.empty());
}

TEST_F(StripViewTest, MiddleClickStartsAnotherInstanceOnlyOfARunningApplication)
{
    owner.list = testing::entries(3);
    owner.running = {"b"};
    StripView& view = make();
    // Entry a is not running yet, so a middle click launches it like an ordinary click.
    QTest::mouseClick(view.controls()[0], Qt::MiddleButton);
    QTest::mouseClick(view.controls()[1], Qt::MiddleButton);
    QTest::mouseClick(view.controls().back(), Qt::MiddleButton); // a control: nothing
    // Running state is read at the click, not at the last rebuild.
    owner.running = {"a"};
    owner.push(view);
    QTest::mouseClick(view.controls()[0], Qt::MiddleButton);
    EXPECT_EQ(owner.calls, (std::vector<std::string> {"launch a", "launchNew b", "launchNew a"}));
}

TEST_F(StripViewTest, RebuiltButtonsLeaveNoSlotHighlighted)
{
    owner.list = testing::entries(5);
    StripView& view = make();
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    QApplication::sendEvent(view.controls()[1], &enter);
    ASSERT_EQ(view.hovered(), 1);

    // The hovered button is retired without ever seeing the pointer leave.
    owner.list[4].id = "z";
    // A changed id alters the signature, which forces new buttons while the pointer still rests on
    // an old one.
    owner.push(view);
    EXPECT_EQ(view.hovered(), -1);
    EXPECT_NE(std::find(owner.calls.begin(), owner.calls.end(), "leaveHover"), owner.calls.end());

    // Nothing hovered: a rebuild tells the owner nothing.
    owner.calls.clear();
    // With the state unchanged a rebuild would be skipped; clearing the signature forces one.
    view.resetControlSignature();
    view.rebuildControls();
    EXPECT_EQ(std::find(owner.calls.begin(), owner.calls.end(), "leaveHover"), owner.calls.end());
}

TEST_F(StripViewTest, OutsideCentredModeTheStripCoversWhatLiesBeneath)
{
    StripView& view = make();
    const QImage image = view.grab().toImage();
    const QColor background = view.palette().color(QPalette::Window);
    // Samples every seventh column of the top row and compares alpha too, so a transparent pixel
    // fails even if its colour matches.
    for (int x = 0; x < image.width(); x += 7)
        EXPECT_EQ(image.pixelColor(x, 0).rgba(), background.rgba()) << "x " << x;
}

TEST_F(StripViewTest, SignatureRebuildsOnlyWhenOffsetSizeOrIdsChange)
{
    owner.list = testing::entries(5);
    StripView& view = make();
    // The signature starts with the offset and includes the width, the height and the ids in
    // order, so a change in one of these gives a different text.
    EXPECT_EQ(view.controlSignature(), "0/5/180.0/24.0/a|b|c|d|e");
    const auto before = view.controls();

    // Running state is not part of the signature: the same buttons, their texts follow it.
    owner.running = {"a"};
    owner.push(view);
    // Compares button pointers: equal lists mean the same objects were kept, and the texts below
    // show that they were updated in place.
    EXPECT_EQ(view.controls(), before);
    EXPECT_EQ(labels(view).front(), "App a，切换");
    owner.running = {};
    owner.push(view);
    EXPECT_EQ(labels(view).front(), "App a，打开");
    owner.running = {"a"};

    owner.list[4].id = "z";
    owner.push(view);
    EXPECT_NE(view.controls(), before);
    EXPECT_EQ(labels(view).front(), "App a，切换");
    EXPECT_EQ(view.controlSignature(), "0/5/180.0/24.0/a|b|c|d|z");

    const auto rebuilt = view.controls();
    view.resetControlSignature();
    view.rebuildControls();
    EXPECT_NE(view.controls(), rebuilt);

    // Moving into another window rebuilds there.
    const auto moved = view.controls();
    QWidget window;
    view.setParent(&window);
    EXPECT_NE(view.controls(), moved);
    // The window is destroyed before the fixture and deletes its children. Detaching the view here
    // keeps it from being deleted a second time by the unique_ptr.
    view.setParent(nullptr);
}

TEST_F(StripViewTest, AStateThatDrawsAlikeIsKeptWithoutALayoutPass)
{
    owner.list = testing::entries(5);
    StripView& view = make();
    StripState state = owner.state();
    view.setState(state);
    // A marker value: a layout pass would overwrite it with 180, so finding -1 afterwards proves
    // that none ran.
    owner.statusItemLength = -1;

    // These three fields change nothing that is drawn at rest, yet the view must still store them,
    // since leaving the strip or scrolling reads them later.
    state.pendingRefresh = true;
    state.openCard = "a";
    state.reduceMotion = true;
    view.setState(state);
    EXPECT_EQ(owner.statusItemLength, -1);
    EXPECT_TRUE(view.state().pendingRefresh);
    EXPECT_EQ(view.state().openCard, "a");

    // Running state does show, so this time the layout pass runs and writes the length again.
    state.items[0].running = true;
    view.setState(state);
    EXPECT_EQ(owner.statusItemLength, 180);
    EXPECT_EQ(labels(view).front(), "App a，切换");
}

// The signature is compared as text, so whole numbers are written in one fixed form, with ".0",
// while fractions keep their digits.
TEST(SignatureNumber, AlwaysCarriesADecimalPoint)
{
    EXPECT_EQ(signatureNumber(180), "180.0");
    EXPECT_EQ(signatureNumber(24), "24.0");
    EXPECT_EQ(signatureNumber(0), "0.0");
    EXPECT_EQ(signatureNumber(119.5), "119.5");
}

TEST_F(StripViewTest, WheelGathersDistanceUntilItsThreshold)
{
    struct Case {
        const char* name;
        std::vector<std::tuple<double, double, bool>> events;
        std::vector<int64_t> offsets; // after each event
    };
    // Distances add up until a step is due: three precise moves of 5 make 15 and step on the
    // third, while 10 is not enough and 14 is. A line wheel needs a whole line, so two halves make
    // one step. The larger of the two deltas counts, with y winning a tie, and a negative delta
    // moves forward.
    const Case cases[] = {
        {"precise -5 three times steps once on the third", {{0, -5, true}, {0, -5, true}, {0, -5, true}}, {1, 1, 2}},
        {"a line wheel steps on every event", {{0, -1, false}, {0, 1, false}, {0, 1, false}}, {2, 1, 0}},
        {"fractional line deltas gather", {{0, -0.5, false}, {0, -0.5, false}}, {1, 2}},
        {"one big gesture is still one step", {{0, -300, true}}, {2}},
        {"equal magnitudes use delta y", {{1, -1, false}}, {2}},
        {"horizontal wins when larger", {{-2, 1, false}}, {2}},
        {"upwards steps back", {{0, 14, true}}, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        // Starts from the middle offset, 1, so that a step in either direction is visible.
        strip->scrollBy(1);
        for (size_t i = 0; i < c.events.size(); ++i) {
            const auto [dx, dy, precise] = c.events[i];
            strip->scrollWheel(dx, dy, precise);
            EXPECT_EQ(strip->offset(), c.offsets[i]) << "event " << i;
        }
        // A step discards what is left over instead of carrying it on, even after a gesture of
        // 300.
        EXPECT_EQ(strip->accumulated(), 0);
    }
}

TEST_F(StripViewTest, WheelEventsOverTheStripOrAButtonUsePixelOrLineDeltas)
{
    StripView& view = make();
    wheel(view, QPoint(0, -5), QPoint(0, -15));
    // The accumulator has the opposite sign of the wheel delta, so positive means forward. It took
    // the 5 pixels and not the angle.
    EXPECT_EQ(view.accumulated(), 5);
    // Buttons feed the same accumulator as the strip: 5 + 10 = 15 completes a step begun
    // elsewhere.
    wheel(*view.controls()[3], QPoint(0, -10), QPoint(0, -30));
    EXPECT_EQ(view.offset(), 1);
    // No pixel delta: 120 eighths of a degree is one line.
    wheel(*view.controls()[3], QPoint(), QPoint(0, -120));
    EXPECT_EQ(view.offset(), 2);
    // An angle of 60 is half a line, so the offset moves only with the second one.
    wheel(view, QPoint(), QPoint(0, 60));
    EXPECT_EQ(view.offset(), 2);
    wheel(view, QPoint(), QPoint(0, 60));
    EXPECT_EQ(view.offset(), 1);
}

// Picks one animation out of a group by its target and property name; returns null if there is
// none, so callers rely on the match existing.
QPropertyAnimation* animationOf(QAbstractAnimation* group, const QObject* target, const char* property)
{
    for (auto* animation : group->findChildren<QPropertyAnimation*>())
        if (animation->targetObject() == target && animation->propertyName() == property)
            return animation;
    return nullptr;
}

TEST_F(StripViewTest, ScrollStepSlidesSnapshotsAndRemovesTheTransitionWhenDone)
{
    StripView& view = make();
    view.scrollBy(1);
    ScrollTransitionView* transition = view.scrollTransition();
    ASSERT_NE(transition, nullptr);
    EXPECT_EQ(view.scrollAnimationCount(), 1);
    EXPECT_EQ(view.scrollEpoch(), 1);
    // Starts after the 16-wide scroll button and covers eight slots, 8 * 29 = 232, which leaves
    // both scroll buttons uncovered.
    EXPECT_EQ(transition->geometry(), QRect(16, 0, 232, 24));

    // The first label holds the outgoing picture and the second the incoming one; the checks below
    // depend on that order.
    const auto images = transition->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[0]->pixmap().size(), QSize(232, 24));
    QAbstractAnimation* group = view.scrollAnimation();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->totalDuration(), 180);
    // Moving forward, the old icons leave by 18 to the left while the new ones arrive from 18 to
    // the right.
    EXPECT_EQ(animationOf(group, images[0], "pos")->endValue(), QVariant(QPoint(-18, 0)));
    EXPECT_EQ(animationOf(group, images[1], "pos")->startValue(), QVariant(QPoint(18, 0)));

    finishAnimation(group);
    EXPECT_EQ(view.scrollTransition(), nullptr);

    // Backwards slides the other way.
    view.scrollBy(-1);
    group = view.scrollAnimation();
    const auto back = view.scrollTransition()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    EXPECT_EQ(animationOf(group, back[1], "pos")->startValue(), QVariant(QPoint(-18, 0)));
}

TEST_F(StripViewTest, TwoQuickStepsLeaveOnlyTheSecondTransitionToItsOwnCompletion)
{
    StripView& view = make();
    view.scrollBy(1);
    // A QPointer becomes null if the object is deleted, so the check below confirms that the
    // second step left the first animation alive.
    QPointer<QAbstractAnimation> first = view.scrollAnimation();
    view.scrollBy(1);
    ScrollTransitionView* second = view.scrollTransition();
    EXPECT_EQ(view.scrollEpoch(), 2);
    EXPECT_EQ(view.scrollAnimationCount(), 2);
    EXPECT_EQ(view.offset(), 2);

    // The first completion finds a newer epoch and leaves the second transition in place.
    ASSERT_TRUE(first);
    finishAnimation(first);
    EXPECT_EQ(view.scrollTransition(), second);

    // This completion carries the current epoch, so it does remove its transition.
    finishAnimation(view.scrollAnimation());
    EXPECT_EQ(view.scrollTransition(), nullptr);
}

TEST_F(StripViewTest, ReduceMotionCrossFadesInPlaceAndQuicker)
{
    owner.reduce = true;
    StripView& view = make();
    view.scrollBy(1);
    QAbstractAnimation* group = view.scrollAnimation();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->totalDuration(), 80);
    const auto images = view.scrollTransition()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    // Both pictures stay at 0 with reduced motion, so nothing slides, and the duration drops from
    // 180 to 80.
    EXPECT_EQ(animationOf(group, images[1], "pos")->startValue(), QVariant(QPoint(0, 0)));
    EXPECT_EQ(animationOf(group, images[0], "pos")->endValue(), QVariant(QPoint(0, 0)));
    EXPECT_EQ(images[1]->pos(), QPoint(0, 0));
}

TEST_F(StripViewTest, CancelledTransitionIsGoneAndItsCompletionDoesNothing)
{
    StripView& view = make();
    view.scrollBy(1);
    view.cancelScrollTransition();
    EXPECT_EQ(view.scrollTransition(), nullptr);
    // Cancelling raises the epoch from 1 to 2, so a late completion of the cancelled animation no
    // longer matches.
    EXPECT_EQ(view.scrollEpoch(), 2);
    QApplication::processEvents();
    // Only the picture is cancelled; the scroll itself took effect when the step was made.
    EXPECT_EQ(view.offset(), 1);
}

TEST_F(StripViewTest, ClicksDuringAnAnimationReachTheButtonsBeneath)
{
    StripView& view = make();
    view.show();
    // The clicks below go to the native window, which has to be exposed before it can receive
    // them.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.scrollBy(1);
    ASSERT_NE(view.scrollTransition(), nullptr);
    // Slot 2 now shows entry d (offset 1).
    const QPoint slot2(16 + 29 * 2 + 14, 12);
    // Hit testing finds the button although the transition lies over it, so the overlay has to let
    // the mouse through.
    EXPECT_EQ(view.childAt(slot2), view.controls()[2]);
    owner.calls.clear();
    QTest::mouseClick(view.windowHandle(), Qt::LeftButton, {}, slot2);
    // The pointer passes over the transition too: hovering and clicking reach entry d's button.
    EXPECT_EQ(owner.calls, (std::vector<std::string> {"hover d 74", "launch d"}));
}

TEST_F(StripViewTest, ScrollControlsClickedInTheWindowReplaceThemselvesSafely)
{
    StripView& view = make();
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QPoint next(248 + 8, 12), previous(8, 12);
    // The third click lands on the forward button at the last offset, where it is disabled, so the
    // offset stays at 2.
    for (int64_t expected : {1, 2, 2}) {
        // The step rebuilds the buttons while the clicked one is still handling its own click, so
        // the old button has to survive until the handler returns.
        QTest::mouseClick(view.windowHandle(), Qt::LeftButton, {}, next);
        EXPECT_EQ(view.offset(), expected);
    }
    QTest::mouseClick(view.windowHandle(), Qt::LeftButton, {}, previous);
    EXPECT_EQ(view.offset(), 1);
    QApplication::processEvents();
    // After the events have run, no retired button may be left anywhere below the strip, not just
    // among its direct children.
    EXPECT_EQ(view.findChildren<StripActionButton*>().size(), view.controls().size());
}

TEST_F(StripViewTest, PointerExitRunsAHeldBackRefresh)
{
    StripView& view = make();
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QEvent leave(QEvent::Leave);

    QApplication::sendEvent(&view, &enter);
    EXPECT_TRUE(view.pointerInside());
    QApplication::sendEvent(&view, &leave);
    EXPECT_FALSE(view.pointerInside());
    EXPECT_EQ(owner.calls, (std::vector<std::string> {"leaveHover"}));

    // A pending refresh waits while the pointer is inside; leaving reports the end of hovering
    // first and then asks for the refresh.
    owner.pending = true;
    owner.push(view);
    owner.calls.clear();
    QApplication::sendEvent(&view, &enter);
    QApplication::sendEvent(&view, &leave);
    EXPECT_EQ(owner.calls, (std::vector<std::string> {"leaveHover", "refresh"}));
}

TEST_F(StripViewTest, SnapshotCoversTheIconArea)
{
    StripView& view = make();
    EXPECT_EQ(view.appSnapshot().size(), QSize(232, 24));
    owner.list.clear();
    owner.push(view);
    // Without entries there is no icon area to picture, so callers must expect a null pixmap. The
    // strip keeps its smallest width, 3 + 3 + 29 = 35.
    EXPECT_TRUE(view.appSnapshot().isNull());
    EXPECT_EQ(view.size(), QSize(35, 24));
}

TEST_F(StripViewTest, CentredPanelIsPlacedOnTheMainOrFirstScreen)
{
    owner.list = testing::entries(5);
    owner.isCentered = true;
    owner.centerPanel = true;
    // The band height comes from the two rectangles, 982 - 945 = 37, and not from the third value:
    // 982 - 18.5 - 12 = 951.5 is the y expected below.
    const ScreenInfo notched {{0, 0, 1512, 982}, {0, 0, 1512, 945}, 32};
    const ScreenInfo plain {{0, 0, 1920, 1080}, {0, 0, 1920, 1056}, 0};

    owner.main = notched;
    make();
    EXPECT_EQ(owner.panelWidth, 180);
    EXPECT_EQ(owner.panelHeight, 24);
    EXPECT_EQ(owner.panelFrame, (Rect {666, 951.5, 180, 24}));
    EXPECT_EQ(owner.panelVisible, false);
    // While the panel shows the strip, the status item gives up its space.
    EXPECT_EQ(owner.statusItemLength, 0);

    // Without a main screen the first in the list is used: (1920 - 180) / 2 = 870 across, and 1080
    // - 24 = 1056 up.
    owner.main.reset();
    owner.allScreens = {plain, notched};
    owner.push(*strip);
    EXPECT_EQ(owner.panelFrame, (Rect {870, 1056, 180, 24}));
    EXPECT_EQ(owner.panelVisible, true);

    // No screen at all: the status item is sized instead.
    owner.allScreens.clear();
    owner.push(*strip);
    EXPECT_EQ(owner.statusItemLength, 180);
}

} // namespace
} // namespace tabulo
