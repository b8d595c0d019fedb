// The main thread's StatusNotifierItem side on a private session bus: it follows the watchers' names
// instead of asking for them at every reading.
#include <chrono>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>

#include "native/platform/status_notifier_items.h"
#include "tests/support/private_bus.h"

namespace tabulo {
namespace {

using namespace std::chrono_literals;

class StatusNotifierBusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testing::PrivateBus::installed())
            GTEST_SKIP() << "dbus-daemon is not installed";
        const QByteArray address = bus.start();
        ASSERT_FALSE(address.isEmpty()) << "the bus did not start";
        // Each test runs in a process of its own, so nothing has connected to a session bus yet.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        other =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "watcher"));
        ASSERT_TRUE(other->isConnected());
    }
    void TearDown() override
    {
        if (other)
            QDBusConnection::disconnectFromBus("watcher");
        bus.stop();
    }

    // The side's reading once the signals that came meanwhile were delivered.
    bool runs(StatusNotifierSide& side, bool expected)
    {
        const auto until = std::chrono::steady_clock::now() + 5s;
        for (;;) {
            QCoreApplication::processEvents();
            const bool now = side.watcher(std::chrono::steady_clock::now() + 1s).runs;
            if (now == expected || std::chrono::steady_clock::now() > until)
                return now;
        }
    }

    testing::PrivateBus bus;
    std::unique_ptr<QDBusConnection> other;
};

// One test: libdbus reads the session bus's address once per process.
TEST_F(StatusNotifierBusTest, AFollowingSideHearsWatchersStartAndStopAndAPlainOneAsksEachTime)
{
    std::unique_ptr<StatusNotifierSide> side = makeStatusNotifierSide(true);
    std::unique_ptr<StatusNotifierSide> plain = makeStatusNotifierSide();
    EXPECT_FALSE(runs(*side, false)) << "no watcher yet";
    EXPECT_FALSE(plain->watcher(std::chrono::steady_clock::now() + 1s).runs);

    ASSERT_TRUE(other->registerService("org.kde.StatusNotifierWatcher"));
    EXPECT_TRUE(plain->watcher(std::chrono::steady_clock::now() + 1s).runs)
        << "asked at once, without any event delivered";
    EXPECT_TRUE(runs(*side, true)) << "the watcher's name gained an owner";

    ASSERT_TRUE(other->unregisterService("org.kde.StatusNotifierWatcher"));
    EXPECT_FALSE(runs(*side, false)) << "the owner left";

    ASSERT_TRUE(other->registerService("org.freedesktop.StatusNotifierWatcher"));
    EXPECT_TRUE(runs(*side, true)) << "the other family's watcher";
}

} // namespace
} // namespace tabulo
