// KWin's screenshot service: whether it would give this program a window's image, and the image.
#include "native/platform/window_images.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>

namespace tabulo {

namespace {

const QString service = QStringLiteral("org.kde.KWin.ScreenShot2");
const QString path = QStringLiteral("/org/kde/KWin/ScreenShot2");
const QString interface = QStringLiteral("org.kde.KWin.ScreenShot2");

// Larger than any window of an 8K screen; a service writing more is not trusted further.
constexpr qsizetype maxBytes = qsizetype(8192) * 8192 * 4;
constexpr uint maxSide = 16384;

enum class Read { more, done, failed };

// What is there now in the pipe; `done` when the writer closed its end.
Read readNow(int fd, QByteArray& into, qsizetype limit)
{
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0)
            return Read::done;
        if (n > 0) {
            if (into.size() + n > limit)
                return Read::failed;
            into.append(chunk, n);
            continue;
        }
        if (errno == EINTR)
            continue;
        return errno == EAGAIN ? Read::more : Read::failed;
    }
}

// The bytes the results promise, or -1 when they say nothing readable.
qsizetype promised(const QVariantMap& results)
{
    bool ok[2] = {};
    const uint stride = results.value(QStringLiteral("stride")).toUInt(&ok[0]);
    const uint height = results.value(QStringLiteral("height")).toUInt(&ok[1]);
    return ok[0] && ok[1] ? qsizetype(stride) * height : -1;
}

} // namespace

bool kwinScreenShotOffered()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(service))
        return false;
    // KWin answers only programs whose desktop entry names the interface
    // (X-KDE-DBUS-Restricted-Interfaces); its introspection tells whether it is there at all.
    QDBusMessage ask = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    const QDBusMessage reply = bus.call(ask, QDBus::Block, 500);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && reply.arguments().first().toString().contains(QStringLiteral("CaptureWindow"));
}

QImage kwinRawImage(const QByteArray& bytes, const QVariantMap& results)
{
    if (results.value(QStringLiteral("type"), QStringLiteral("raw")).toString() != QStringLiteral("raw"))
        return {};
    bool ok[4] = {};
    const uint width = results.value(QStringLiteral("width")).toUInt(&ok[0]);
    const uint height = results.value(QStringLiteral("height")).toUInt(&ok[1]);
    const uint stride = results.value(QStringLiteral("stride")).toUInt(&ok[2]);
    const uint format = results.value(QStringLiteral("format")).toUInt(&ok[3]);
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || width == 0 || height == 0 || width > maxSide || height > maxSide)
        return {};
    // Formats with a colour table would need one the service does not send.
    if (format >= QImage::NImageFormats || format == QImage::Format_Invalid || format == QImage::Format_Mono
        || format == QImage::Format_MonoLSB || format == QImage::Format_Indexed8)
        return {};
    const auto qformat = QImage::Format(format);
    const int bits = QImage::toPixelFormat(qformat).bitsPerPixel();
    const qsizetype rowBytes = (qsizetype(width) * bits + 7) / 8;
    const qsizetype needed = qsizetype(stride) * height;
    if (bits < 8 || stride < rowBytes || bytes.size() < needed)
        return {};
    // More than the image and a row's slack: not what the results describe.
    if (bytes.size() > needed + stride)
        return {};
    const QImage view(reinterpret_cast<const uchar*>(bytes.constData()), int(width), int(height), int(stride), qformat);
    return view.copy();
}

KwinWindowImage kwinCaptureWindow(const std::string& handle, std::chrono::milliseconds timeout)
{
    KwinWindowImage out;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        out.refused = true;
        return out;
    }
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return out;
    const int readEnd = ends[0];
    ::fcntl(readEnd, F_SETFL, ::fcntl(readEnd, F_GETFL) | O_NONBLOCK);
    const auto until = std::chrono::steady_clock::now() + timeout;
    QDBusPendingCall pending = [&] {
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("CaptureWindow"));
        // The window's own content at its full resolution: the card scales it down.
        const QVariantMap options {
            {QStringLiteral("include-decoration"), false},
            {QStringLiteral("include-cursor"), false},
            {QStringLiteral("include-shadow"), false},
            {QStringLiteral("native-resolution"), true},
        };
        call << QString::fromStdString(handle) << options
             << QVariant::fromValue(QDBusUnixFileDescriptor(ends[1])); // a copy of the write end
        return bus.asyncCall(call, int(timeout.count()));
    }();
    // The message took a copy of the write end; the pending call keeps it until the answer.
    ::close(ends[1]);
    // The image may come before the answer or after it (KWin writes from a thread of its own):
    // the answer's size, or the service closing the pipe, ends the reading.
    QByteArray bytes;
    std::optional<QVariantMap> results;
    bool closed = false;
    for (;;) {
        if (!results && pending.isFinished()) {
            const QDBusPendingReply<QVariantMap> reply(pending);
            if (reply.isError()) {
                ::close(readEnd);
                if (reply.error().name() == QStringLiteral("org.kde.KWin.ScreenShot2.Error.InvalidWindow"))
                    out.gone = true;
                else
                    out.refused = true;
                return out;
            }
            results = reply.value();
            pending = QDBusPendingCall::fromCompletedCall(QDBusMessage()); // lets go of the write end
        }
        const qsizetype want = results ? promised(*results) : maxBytes;
        if (!closed) {
            // More than the answer promised is not the image it describes.
            const Read r = readNow(readEnd, bytes, std::clamp<qsizetype>(want, 0, maxBytes));
            if (r == Read::failed) {
                ::close(readEnd);
                return out;
            }
            closed = r == Read::done;
        }
        if (results && (closed || bytes.size() >= want))
            break;
        if (closed) {
            // The pipe ended before the answer came; the call's own timeout bounds the wait.
            pending.waitForFinished();
            continue;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            // A service that keeps the pipe open would hold every capture as long: it counts as a refusal.
            ::close(readEnd);
            out.refused = true;
            return out;
        }
        pollfd p {readEnd, POLLIN, 0};
        ::poll(&p, 1, int(std::min<long>(left.count(), 20)));
    }
    ::close(readEnd);
    out.image = kwinRawImage(bytes, *results);
    bool known = false;
    const double scale = results->value(QStringLiteral("scale")).toDouble(&known);
    if (known && std::isfinite(scale) && scale >= 0.25 && scale <= 16)
        out.scale = scale;
    return out;
}

} // namespace tabulo
