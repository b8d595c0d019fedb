// Following a bus name's owner on a private session bus, and a bus that stops answering.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>

#include "host/shell/bus_name_watch.h"
#include "tests/support/private_bus.h"

namespace {

const QString registrar = QStringLiteral("com.canonical.AppMenu.Registrar");

// Replies from the bus reach the watch through this thread's event loop, so waiting has to process
// events instead of sleeping. The condition is checked once more at the end, so one that comes
// true in the last round still counts.
template <class F>
bool spinUntil(F done, int limitMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

class BusNameWatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip leaves SetUp here, yet TearDown still runs; resetting the empty pointers there
        // does nothing.
        if (!tabulo::testing::PrivateBus::installed())
            GTEST_SKIP() << "dbus-daemon is not installed";
        const QString address = QString::fromUtf8(daemon.start());
        ASSERT_FALSE(address.isEmpty()) << "the bus did not start";
        // Two separate connections, so that the watch hears of an owner that is another client of
        // the bus.
        bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("watching")));
        owner = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("owning")));
        ASSERT_TRUE(bus->isConnected() && owner->isConnected());
    }
    void TearDown() override
    {
        // The handles go first, since a connection stays open while a QDBusConnection still refers
        // to it. The daemon stops last.
        bus.reset();
        owner.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("watching"));
        QDBusConnection::disconnectFromBus(QStringLiteral("owning"));
        daemon.stop();
    }

    tabulo::testing::PrivateBus daemon;
    std::unique_ptr<QDBusConnection> bus, owner;
};

TEST_F(BusNameWatchTest, TheAnswerArrivesWithoutWaitingAndFollowsTheOwnerComingAndGoing)
{
    std::vector<bool> heard;
    host::BusNameWatch watch(*bus, registrar, [&](bool owned) { heard.push_back(owned); });
    EXPECT_FALSE(watch.owned().has_value()) << "unknown until the bus answers";
    ASSERT_TRUE(spinUntil([&] { return watch.owned().has_value(); }));
    EXPECT_EQ(heard, std::vector<bool> {false});

    ASSERT_TRUE(owner->registerService(registrar));
    EXPECT_TRUE(spinUntil([&] { return watch.owned() == true; }));
    ASSERT_TRUE(owner->unregisterService(registrar));
    EXPECT_TRUE(spinUntil([&] { return watch.owned() == false; }));
    // One call for the first answer and one for each change, with no repeats.
    EXPECT_EQ(heard, (std::vector<bool> {false, true, false}));
}

TEST_F(BusNameWatchTest, ABusThatStopsAnsweringLeavesTheAnswerUnknownUntilItAnswers)
{
    // Has to come before the freeze, because registering a name waits for the bus to reply.
    ASSERT_TRUE(owner->registerService(registrar));
    ASSERT_TRUE(daemon.freeze());
    QElapsedTimer took;
    took.start();
    std::vector<bool> heard;
    host::BusNameWatch watch(*bus, registrar, [&](bool owned) { heard.push_back(owned); });
    // Asking and waiting would take the bus library's 25 seconds.
    EXPECT_LT(took.elapsed(), 100) << "the caller waited on the bus";
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(watch.owned().has_value());

    ASSERT_TRUE(daemon.thaw());
    EXPECT_TRUE(spinUntil([&] { return watch.owned() == true; }));
    // The first thing heard is the real owner; the time without an answer was never reported as
    // false.
    EXPECT_EQ(heard, std::vector<bool> {true});
}

TEST(BusNameWatch, WithoutABusNobodyOwnsTheName)
{
    const QDBusConnection none =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/dev/null/no-bus"), QStringLiteral("none"));
    // Without a connection no answer can ever come, so the watch settles on false at once instead
    // of staying unknown. An empty callback is accepted.
    host::BusNameWatch watch(none, registrar, {});
    EXPECT_EQ(watch.owned(), false);
    QDBusConnection::disconnectFromBus(QStringLiteral("none"));
}

} // namespace
