// Window images from KWin's screenshot service, against a fake of the service on a private bus.
#include <atomic>
#include <chrono>
#include <csignal>
#include <future>
#include <map>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>

#include "native/platform/wayland/published_windows.h"
#include "native/platform/wayland_windows.h"
#include "native/platform/window_images.h"
#include "tests/support/private_bus.h"

namespace tabulo {
namespace {

using namespace std::chrono_literals;

// Captures travel over D-Bus from the code under test to a fake service in the same process, which
// picks its behaviour by the window handle. Tests publish windows whose handles are such words and
// capture them by number; the fake gets the write end of a pipe, sends pixels through it and
// describes their layout in its reply. A capture blocks until it has its answer, so it runs on a
// second thread while the test's thread handles the bus messages. The fake counts its calls, which
// shows whether a refusal was remembered or the service asked again. The final test decodes raw
// bytes without a bus.
constexpr int imageWidth = 64, imageHeight = 40;
const QRgb imageColour = qRgb(200, 40, 10);

// Answers CaptureWindow by the handle: "good" a 64 × 40 image at scale 2, "stride", "short",
// "format" and "long" results that do not match the bytes, "denied" an error, "gone" the error for
// a window that closed, "silent" a reply but a pipe that is never closed.
class FakeScreenShot final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override
    {
        return QStringLiteral("<interface name=\"org.kde.KWin.ScreenShot2\"><method name=\"CaptureWindow\">"
                              "<arg name=\"handle\" type=\"s\" direction=\"in\"/>"
                              "<arg name=\"options\" type=\"a{sv}\" direction=\"in\"/>"
                              "<arg name=\"pipe\" type=\"h\" direction=\"in\"/>"
                              "<arg name=\"results\" type=\"a{sv}\" direction=\"out\"/>"
                              "</method></interface>");
    }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Returning false tells QtDBus that the message was not handled, so a call with the wrong
        // name or argument count does not enter the counter.
        if (message.member() != QStringLiteral("CaptureWindow") || message.arguments().size() != 3)
            return false;
        ++calls;
        const QString handle = message.arguments().at(0).toString();
        // Copies of this descriptor object share one descriptor, which closes when the last copy
        // goes; that close is what ends the reader's data.
        const auto pipe = qdbus_cast<QDBusUnixFileDescriptor>(message.arguments().at(2));
        if (handle == QStringLiteral("denied")) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                                     QStringLiteral("not authorised")));
            return true;
        }
        if (handle == QStringLiteral("gone")) {
            connection.send(message.createErrorReply(QStringLiteral("org.kde.KWin.ScreenShot2.Error.InvalidWindow"),
                                                     QStringLiteral("no such window")));
            return true;
        }
        // The late image is 256 by 400 pixels of 4 bytes, 409600 bytes in all, far more than a
        // Linux pipe holds by default.
        const bool late = handle == QStringLiteral("late");
        QImage image(late ? 4 * imageWidth : imageWidth, late ? 10 * imageHeight : imageHeight, QImage::Format_ARGB32);
        image.fill(imageColour);
        QVariantMap results {
            {QStringLiteral("type"), QStringLiteral("raw")},  {QStringLiteral("width"), uint(image.width())},
            {QStringLiteral("height"), uint(image.height())}, {QStringLiteral("stride"), uint(image.bytesPerLine())},
            {QStringLiteral("format"), uint(image.format())}, {QStringLiteral("scale"), 2.0},
        };
        QByteArray bytes(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
        // Each branch spoils one thing about a correct answer: the stride becomes 128 where a row
        // of 64 pixels takes 256, and the 10240 bytes are halved to 5120 or doubled to 20480.
        if (handle == QStringLiteral("stride"))
            results[QStringLiteral("stride")] = uint(imageWidth * 2);
        else if (handle == QStringLiteral("format"))
            results[QStringLiteral("format")] = uint(QImage::Format_Indexed8);
        else if (handle == QStringLiteral("short"))
            bytes.truncate(bytes.size() / 2);
        else if (handle == QStringLiteral("long"))
            bytes.append(bytes);
        else if (handle == QStringLiteral("silent"))
            kept = pipe; // the write end stays open
        if (late) {
            // As KWin does: the answer first, then the image from a thread of its own, larger than
            // the pipe holds at once.
            connection.send(message.createReply(QVariant(results)));
            // The thread takes copies of the pipe and the bytes, as it outlives this call. Its
            // copy keeps the write end open until the last byte is written.
            std::thread([pipe, bytes] {
                std::this_thread::sleep_for(50ms);
                // A write may take just part of the data, so the loop goes on from where the last
                // one stopped.
                for (qsizetype at = 0; at < bytes.size();) {
                    const ssize_t n = ::write(pipe.fileDescriptor(), bytes.constData() + at, size_t(bytes.size() - at));
                    if (n <= 0)
                        break;
                    at += n;
                }
            }).detach();
            return true;
        }
        // These images are written before the reply, which works because they fit in the pipe:
        // waiting for a reader here could block the thread that must send the answer.
        if (handle != QStringLiteral("silent")) {
            for (qsizetype at = 0; at < bytes.size();) {
                const ssize_t n = ::write(pipe.fileDescriptor(), bytes.constData() + at, size_t(bytes.size() - at));
                if (n <= 0)
                    break;
                at += n;
            }
        }
        connection.send(message.createReply(QVariant(results)));
        return true;
    }

    std::atomic<int> calls = 0;
    // Holds the write end for "silent", so the reader sees no end of data and has to give up by
    // its own time limit.
    QDBusUnixFileDescriptor kept;
};

class KwinScreenShotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here also skips the test's body, but TearDown still runs, which is why it checks
        // kwin before using it.
        if (!testing::PrivateBus::installed())
            GTEST_SKIP() << "dbus-daemon is not installed";
        // A reader that gives up early fails the test instead of ending the fake's writer.
        std::signal(SIGPIPE, SIG_IGN);
        const QByteArray address = bus.start();
        ASSERT_FALSE(address.isEmpty()) << "the bus did not start";
        // Each test runs in a process of its own, so nothing has connected to a session bus yet.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        // A named connection apart from the default session one, so the fake and the code under
        // test are two peers on the bus.
        kwin = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "kwin"));
        ASSERT_TRUE(kwin->isConnected());
        // The pipe is handed over as a file descriptor, so a connection without this ability could
        // not serve a capture.
        ASSERT_TRUE(kwin->connectionCapabilities() & QDBusConnection::UnixFileDescriptorPassing);
        // The object is in place before the name is taken, so whoever finds the service also finds
        // something that answers.
        ASSERT_TRUE(kwin->registerVirtualObject(QStringLiteral("/org/kde/KWin/ScreenShot2"), &fake));
        ASSERT_TRUE(kwin->registerService(QStringLiteral("org.kde.KWin.ScreenShot2")));
    }
    void TearDown() override
    {
        if (kwin) {
            // The bus must let go of the fake before the fixture destroys it.
            kwin->unregisterObject(QStringLiteral("/org/kde/KWin/ScreenShot2"));
            QDBusConnection::disconnectFromBus("kwin");
        }
        bus.stop();
    }

    // Runs `work` on a thread of its own, as the worker does, while this thread serves the fake.
    template <typename F>
    auto offThread(F work)
    {
        // The launch policy matters: a deferred task would not start by itself, and the loop below
        // would never see it ready.
        auto result = std::async(std::launch::async, work);
        // The fake answers from this thread's event loop. Waiting on the result without processing
        // events would leave the capture without a reply.
        while (result.wait_for(10ms) != std::future_status::ready)
            QCoreApplication::processEvents();
        // An exception thrown by the work comes out here, on the test's thread.
        return result.get();
    }

    testing::PrivateBus bus;
    FakeScreenShot fake;
    std::unique_ptr<QDBusConnection> kwin;
};

// Windows 1… with the given uuids, published as the Plasma reader does.
std::shared_ptr<PublishedWindows> windows(const std::vector<std::string>& uuids)
{
    std::vector<ClientWindow> list;
    std::map<uint32_t, std::string> handles;
    for (size_t i = 0; i < uuids.size(); ++i) {
        ClientWindow w;
        // Numbers start at 1, so the handle at index 0 belongs to window 1.
        w.window = uint32_t(i + 1);
        list.push_back(w);
        handles[w.window] = uuids[i];
    }
    auto published = std::make_shared<PublishedWindows>();
    published->publish(list, handles);
    return published;
}

// Half the points as pixels, as a card at a small size asks.
const CaptureSize half = [](double width, double height) {
    // The size is given in points: the 64 by 40 image at scale 2 is 32 by 20 points, which makes
    // this ask for 16 by 10 pixels.
    return std::pair<int, int>(int(width / 2), int(height / 2));
};

TEST_F(KwinScreenShotTest, TheServiceGivesTheWindowsImageAtTheAskedSizeAndItsSizeInPoints)
{
    // The probe talks to the bus too, so it needs this thread free to serve the fake just as a
    // capture does.
    EXPECT_TRUE(offThread([] { return kwinScreenShotOffered(); }));
    const KwinWindowImage raw = offThread([] { return kwinCaptureWindow("good"); });
    ASSERT_FALSE(raw.image.isNull());
    EXPECT_FALSE(raw.refused);
    EXPECT_EQ(raw.image.size(), QSize(imageWidth, imageHeight));
    EXPECT_EQ(raw.image.pixel(5, 7), imageColour);
    EXPECT_DOUBLE_EQ(raw.scale, 2);

    // The probe runs at the first capture, on the worker, against the real service's check.
    std::shared_ptr<WindowServer> server =
        makeWaylandWindowServer(windows({"good"}), [] { return windowImageOffer({}, kwinScreenShotOffered()); });
    const WindowCapture c = offThread([&] { return server->capture(1, half); });
    EXPECT_FALSE(c.error);
    EXPECT_EQ(c.noImage, NoImage::none);
    EXPECT_DOUBLE_EQ(c.width, imageWidth / 2.0) << "device pixels over the scale";
    EXPECT_DOUBLE_EQ(c.height, imageHeight / 2.0);
    ASSERT_FALSE(c.image.isNull());
    EXPECT_EQ(c.image.size(), QSize(imageWidth / 4, imageHeight / 4));
    EXPECT_EQ(QColor(c.image.pixel(3, 3)).red(), qRed(imageColour));

    const KwinWindowImage late = offThread([] { return kwinCaptureWindow("late"); });
    EXPECT_FALSE(late.refused);
    EXPECT_EQ(late.image.size(), QSize(4 * imageWidth, 10 * imageHeight)) << "the image after the answer";
    // This pixel starts 300 × 1024 + 800 = 308000 bytes into the data, so it is right only if the
    // reader kept reading long after the first pipeful.
    EXPECT_EQ(late.image.pixel(200, 300), imageColour);

    // One window was published, so number 2 has no handle. That is an error for the card, unlike a
    // missing image.
    const WindowCapture gone = offThread([&] { return server->capture(2, half); });
    EXPECT_TRUE(gone.error) << "a window the reader no longer lists";
}

TEST_F(KwinScreenShotTest, ResultsThatDoNotMatchTheBytesGiveNoImageAndDoNotStopLaterCaptures)
{
    // The offer is fixed, so no probe is made and the handles are tried in order as windows 1 to
    // 5.
    std::shared_ptr<WindowServer> server = makeWaylandWindowServer(
        windows({"stride", "short", "format", "long", "good"}), [] { return WindowImageOffer::kwinScreenShot; });
    for (uint32_t window = 1; window <= 4; ++window) {
        SCOPED_TRACE(window);
        const WindowCapture c = offThread([&] { return server->capture(window, half); });
        EXPECT_TRUE(c.image.isNull());
        EXPECT_FALSE(c.error);
        // The same value as for a refusal, but here it applies to this capture alone: the next
        // window is still asked for.
        EXPECT_EQ(c.noImage, NoImage::notOffered);
    }
    const WindowCapture good = offThread([&] { return server->capture(5, half); });
    EXPECT_FALSE(good.image.isNull());
    // One call for each window, the four bad ones included.
    EXPECT_EQ(fake.calls, 5);
}

TEST_F(KwinScreenShotTest, AWindowTheServiceNoLongerKnowsIsClosedAndOthersStillGiveImages)
{
    std::shared_ptr<WindowServer> server =
        makeWaylandWindowServer(windows({"gone", "good"}), [] { return WindowImageOffer::kwinScreenShot; });
    const WindowCapture gone = offThread([&] { return server->capture(1, half); });
    // The service's InvalidWindow error is told apart from other errors: it closes this window and
    // leaves the service in use for the next.
    ASSERT_TRUE(gone.error);
    EXPECT_EQ(gone.error->message, "窗口已关闭");
    EXPECT_FALSE(offThread([&] { return server->capture(2, half); }).image.isNull());
}

TEST_F(KwinScreenShotTest, ARefusalOrASilentServiceGivesNoImagesFromThenOn)
{
    for (const char* first : {"denied", "silent"}) {
        SCOPED_TRACE(first);
        // The fake is shared by both rounds while the server is new in each, so the count starts
        // over along with the memory of a refusal.
        fake.calls = 0;
        const std::string handle = first;
        std::shared_ptr<WindowServer> server = makeWaylandWindowServer(
            windows({handle, "good"}), [] { return WindowImageOffer::kwinScreenShot; },
            [](const std::string& h) { return kwinCaptureWindow(h, 300ms); });
        const WindowCapture refused = offThread([&] { return server->capture(1, half); });
        EXPECT_FALSE(refused.error) << "no error text on the card";
        EXPECT_EQ(refused.noImage, NoImage::notOffered);
        // This handle would give an image if the service were asked, so an empty result shows that
        // the earlier refusal still holds.
        const WindowCapture after = offThread([&] { return server->capture(2, half); });
        EXPECT_EQ(after.noImage, NoImage::notOffered);
        EXPECT_TRUE(after.image.isNull());
        EXPECT_EQ(fake.calls, 1) << "not asked again";
    }
}

TEST(KwinRawImage, BadResultsGiveNoImage)
{
    QImage image(8, 4, QImage::Format_ARGB32);
    image.fill(Qt::white);
    const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
    // Consistent values: 8 pixels of 4 bytes make a stride of 32, and 4 rows make 128 bytes.
    const QVariantMap good {{"type", "raw"}, {"width", 8u}, {"height", 4u}, {"stride", 32u}, {"format", 5u}};
    EXPECT_EQ(kwinRawImage(bytes, good).size(), QSize(8, 4));
    struct Case {
        const char* key;
        QVariant value;
    };
    // Each case changes one key of the good results. Height 5 needs 5 × 32 = 160 bytes where 128
    // exist, and stride 16 is shorter than a row; values of the wrong type or none must fail too.
    for (const Case& bad : {Case {"type", "png"}, Case {"width", 0u}, Case {"width", 100000u}, Case {"height", 5u},
                            Case {"stride", 16u}, Case {"format", 0u}, Case {"format", 3u}, Case {"format", 9999u},
                            Case {"width", "eight"}, Case {"stride", QVariant()}}) {
        SCOPED_TRACE(std::string(bad.key) + " " + bad.value.toString().toStdString());
        QVariantMap results = good;
        results[bad.key] = bad.value;
        EXPECT_TRUE(kwinRawImage(bytes, results).isNull());
    }
    // 100 bytes where the results promise 128.
    EXPECT_TRUE(kwinRawImage(bytes.left(100), good).isNull()) << "short data";
    EXPECT_TRUE(kwinRawImage({}, good).isNull());
}

} // namespace
} // namespace tabulo
