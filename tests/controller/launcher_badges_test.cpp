// Applications' counts, progress and urgency on the strip, and a middle-click's new instance.
#include <QTest>

#include <gtest/gtest.h>

#include "native/controller/native_controller.h"
#include "native/strip/strip_action_button.h"
#include "native/strip/strip_view.h"
#include "support/fakes.h"

using nlohmann::json;

namespace tabulo::testing {
namespace {

// Sends launcher updates through a fake to a controller with two pinned entries and reads the
// badges back from the strip's state. Updates are gathered for a short time, so a test advances
// the scheduler before it looks at a badge. Values belong to the sender that gave them and go when
// it leaves the bus. The last test takes the other way, from a click on the strip to the
// workspace.
json app(const std::string& id, const std::string& path)
{
    return {{"id", id}, {"name", id}, {"path", path}, {"policy", "always"}};
}

class LauncherBadgesTest : public ::testing::Test {
protected:
    LauncherBadgesTest()
        : controller(fakePlatform(fake))
    {
        controller.start();
        // The second entry's id is not its file's name: updates name the file.
        controller.configure(
            {{"pinned", {app("mail.desktop", "/apps/mail.desktop"), app("chat", "/apps/chat.desktop")}}});
    }

    LauncherBadge badge(size_t i) const { return controller.strip()->state().items.at(i).badge; }
    void send(const std::string& sender, const std::string& uri, std::vector<LauncherProperty> properties)
    {
        // The decoded update is dereferenced without a check, so tests must pass a URI that
        // decodes.
        fake.launcherEntries->update(sender, *decodeLauncherUpdate(uri, properties));
    }

    FakePlatform fake {};
    NativeController controller;
};

TEST_F(LauncherBadgesTest, ABurstOfUpdatesDrawsOnceAndASenderLeavingClearsItsValues)
{
    // Taken before the burst, so that the later comparison counts the timers the updates add: 502
    // updates share one.
    const size_t timers = fake.scheduler->pending();
    for (int64_t n = 1; n <= 500; ++n)
        send(":1.7", "application://mail.desktop", {{"count", n}, {"count-visible", true}});
    send(":1.8", "application://chat.desktop", {{"progress", 0.4}, {"progress-visible", true}, {"urgent", true}});
    // No pinned entry has this file; the update must disturb neither badge.
    send(":1.8", "application://unknown.desktop", {{"count", int64_t(2)}, {"count-visible", true}});
    EXPECT_TRUE(badge(0).empty()) << "nothing drawn before the burst is over";
    EXPECT_EQ(fake.scheduler->pending(), timers + 1);

    fake.scheduler->advance(0.05);
    EXPECT_EQ(badge(0), (LauncherBadge {500, {}, false}));
    EXPECT_EQ(badge(1), (LauncherBadge {{}, 0.4, true}));

    // Just the visibility changes. The count of 500 was not withdrawn, yet a hidden count leaves
    // the badge empty.
    send(":1.7", "application://mail.desktop", {{"count-visible", false}});
    fake.scheduler->advance(0.05);
    EXPECT_TRUE(badge(0).empty());

    // The sender that leaves gave chat its progress and urgency, so both go together.
    fake.launcherEntries->gone(":1.8");
    fake.scheduler->advance(0.05);
    EXPECT_TRUE(badge(1).empty());
    // A stopped controller hears nothing more.
    controller.stop();
    EXPECT_EQ(fake.launcherEntries->update, nullptr);
}

TEST_F(LauncherBadgesTest, MiddleClickStartsANewInstanceOfARunningApplication)
{
    fake.workspace->registered["chat"] = "/apps/chat.desktop";
    fake.workspace->setApps({"10|chat|/apps/chat.desktop|chat"});
    fake.workspace->notify(WorkspaceEvent::Launch);
    // Control 1 is chat, which is running: a new instance is recorded in started, while opened
    // stays empty.
    QTest::mouseClick(controller.strip()->controls()[1], Qt::MiddleButton);
    EXPECT_EQ(fake.workspace->started, (std::vector<std::string> {"/apps/chat.desktop"}));
    EXPECT_TRUE(fake.workspace->opened.empty());
}

} // namespace
} // namespace tabulo::testing
