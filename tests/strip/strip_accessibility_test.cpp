// The strip as screen readers see it: a tool bar of push buttons named, described and pressable.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>

#include "native/strip/strip_view.h"
#include "support/fake_owner.h"

namespace tabulo {
namespace {

using testing::FakeOwner;

// Reads the strip through Qt's accessibility interfaces, as a screen reader would, and performs
// actions through them instead of sending mouse events. The fake owner supplies entries, running
// ids and badges, push hands that state to the strip, and the strip's reactions come back as
// strings in owner.calls. The last part removes an icon while its accessible id is still held, to
// show that a stale reference triggers nothing.
TEST(StripAccessibility, IconsArePushButtonsWithNameDescriptionPressAndShowMenu)
{
    FakeOwner owner;
    owner.list = testing::entries(2);
    owner.running = {"a"};
    // The badge fields are count, progress and urgency, in that order.
    owner.badges["a"] = {3, {}, false};
    auto strip = std::make_unique<StripView>(owner);
    owner.push(*strip);

    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(strip.get());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::ToolBar);
    // Two icons and the trailing control; two entries fit, so there are no scroll buttons.
    ASSERT_EQ(bar->childCount(), 3);

    QAccessibleInterface* a = bar->child(0);
    EXPECT_EQ(a->role(), QAccessible::Button);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("App a，切换"));
    EXPECT_EQ(a->text(QAccessible::Description), QStringLiteral("正在运行，数量：3"));
    // Entry b is neither running nor counted, which leaves its description empty.
    EXPECT_EQ(bar->child(1)->text(QAccessible::Description), QString());
    ASSERT_NE(a->actionInterface(), nullptr);
    EXPECT_EQ(a->actionInterface()->actionNames(), (QStringList {QStringLiteral("Press"), QStringLiteral("ShowMenu")}));
    a->actionInterface()->doAction(QStringLiteral("Press"));
    a->actionInterface()->doAction(QStringLiteral("ShowMenu"));
    // The trailing control has no menu of its own to show.
    QAccessibleInterface* manager = bar->child(2);
    EXPECT_EQ(manager->text(QAccessible::Name), QStringLiteral("所有应用与设置"));
    EXPECT_EQ(manager->actionInterface()->actionNames(), QStringList {QStringLiteral("Press")});
    manager->actionInterface()->doAction(QStringLiteral("Press"));
    EXPECT_EQ(owner.calls, (std::vector<std::string> {"launch a", "menu a", "allMenu"}));

    // A count arriving later reaches the description; an icon that went leaves its interface inert.
    owner.badges["b"] = {120, {}, false};
    owner.push(*strip);
    EXPECT_EQ(bar->child(1)->text(QAccessible::Description), QStringLiteral("数量：99+"));
    // Only the id is kept, because the interface pointer may dangle once its button is deleted.
    const QAccessible::Id held = QAccessible::uniqueId(a);
    owner.list = {testing::entry("b")};
    owner.push(*strip);
    // No event loop runs here, so deletions queued with deleteLater have to be flushed by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    owner.calls.clear();
    // The lookup may also return null once the object is gone; both outcomes are accepted as long
    // as no call reaches the owner.
    if (QAccessibleInterface* gone = QAccessible::accessibleInterface(held)) {
        EXPECT_FALSE(gone->isValid());
        if (gone->actionInterface())
            gone->actionInterface()->doAction(QStringLiteral("Press"));
    }
    EXPECT_TRUE(owner.calls.empty());
}

} // namespace
} // namespace tabulo
