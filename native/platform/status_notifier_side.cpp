// The session bus and the X server as the StatusNotifierItem source reads them, each call bounded.
#include "native/platform/status_notifier_items.h"

#include <atomic>
#include <cstdlib>
#include <map>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QStringList>

#include "native/platform/x11/x11_process_windows.h"

namespace tabulo {
namespace {

// Answers the StatusNotifierSide questions over QtDBus and, for windows, through
// x11::ProcessWindows. The bus methods first take connection(), which opens this side's named
// connection when needed, keeps it while it lives and spaces out failed attempts; left() then
// turns the shared deadline into a timeout for each call. replyValue() unpacks the replies and
// nobodyOwns() tells an absent name from a silent one. A following side also remembers watcher
// names without an owner in ownerless_, until an owner change, their age or a lost connection
// clears them.
const QString busService = QStringLiteral("org.freedesktop.DBus");
const QString busPath = QStringLiteral("/org/freedesktop/DBus");
const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QStringList watcherNames {QStringLiteral("org.kde.StatusNotifierWatcher"),
                                QStringLiteral("org.freedesktop.StatusNotifierWatcher")};
const QStringList hostPrefixes {QStringLiteral("org.kde.StatusNotifierHost-"),
                                QStringLiteral("org.freedesktop.StatusNotifierHost-")};
constexpr auto ownerlessLife = std::chrono::minutes(1);
const QStringList itemInterfaces {QStringLiteral("org.kde.StatusNotifierItem"),
                                  QStringLiteral("org.freedesktop.StatusNotifierItem")};

// Milliseconds left, at least one; none once the deadline has passed.
std::optional<int> left(Deadline deadline)
{
    // The cast drops fractions, so 0.9 ms left already counts as passed.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (ms <= 0)
        return std::nullopt;
    // The cap of one minute also keeps the value within an int.
    return static_cast<int>(std::min<long long>(ms, 60'000));
}

// Only builds the message; the caller decides whether to send it blocking or together with others.
QDBusMessage propertyCall(const QString& service, const QString& path, const QString& interface, const QString& name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, properties, QStringLiteral("Get"));
    call << interface << name;
    // Asking a name nobody owns must not start a program that could own it.
    call.setAutoStartService(false);
    return call;
}

// True only for the bus's own word that the name is absent. A timeout, or an error from a live
// owner, gives false, and watcher() then counts that watcher as running.
bool nobodyOwns(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ErrorMessage
        && (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
            || reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"));
}

// An invalid QVariant stands for an error or an empty reply, and the callers' type checks then
// fail on it. Properties.Get wraps its value in a variant, which is taken off here; the bare list
// from ListNames passes through unchanged.
QVariant replyValue(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    QVariant value = reply.arguments().constFirst();
    if (value.canConvert<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

class QtStatusNotifierSide final : public StatusNotifierSide {
public:
    // The side that follows watchers is the main thread's; the other reads on the worker.
    explicit QtStatusNotifierSide(bool follow)
        : follow_(follow)
        , windows_(!follow)
    {
    }
    ~QtStatusNotifierSide() override
    {
        // The service watcher goes before the connection it listens on, and its handler, which
        // uses ownerless_, goes with it.
        ownerChanges_.reset();
        if (connected_)
            QDBusConnection::disconnectFromBus(name_);
    }

    // Joins the lists of both watcher names. If one answers with two entries and the other has no
    // owner, the result is running with two entries; if one answers and the other stays silent, it
    // is running with no list, since the entries known may not be all.
    Watcher watcher(Deadline deadline) override
    {
        Watcher out;
        std::optional<QDBusConnection> bus = connection(deadline);
        if (!bus)
            return out;
        const auto now = std::chrono::steady_clock::now();
        // Both questions are sent before either is waited for, so their waiting times overlap
        // instead of adding up.
        std::vector<std::pair<QString, QDBusPendingCall>> calls;
        for (const QString& name : watcherNames) {
            // A name recently heard to be ownerless is skipped without a message. When both are
            // skipped, `calls` stays empty and the answer is "no watcher".
            if (auto known = ownerless_.find(name); known != ownerless_.end()) {
                if (now - known->second < ownerlessLife)
                    continue;
                ownerless_.erase(known);
            }
            const std::optional<int> ms = left(deadline);
            if (!ms) {
                out.runs = true; // cannot tell: better unread than wrongly absent
                return out;
            }
            calls.emplace_back(
                name,
                bus->asyncCall(propertyCall(name, watcherPath, name, QStringLiteral("RegisteredStatusNotifierItems")),
                               *ms));
        }
        std::vector<std::string> registered;
        bool answered = true;
        for (auto& [name, call] : calls) {
            call.waitForFinished();
            const QDBusMessage reply = call.reply();
            if (nobodyOwns(reply)) {
                // Remembered only where an owner change can be heard. On a side without that
                // signal, a watcher that starts later would be overlooked for up to a minute.
                if (ownerChanges_)
                    ownerless_.emplace(name, now);
                continue;
            }
            // Reached by timeouts and other errors too: only a clear "no owner" counts as no
            // watcher.
            out.runs = true;
            const QVariant value = replyValue(reply);
            if (!value.canConvert<QStringList>()) {
                answered = false;
                continue;
            }
            for (const QString& entry : value.toStringList())
                registered.push_back(entry.toStdString());
        }
        if (out.runs && answered)
            out.registered = std::move(registered);
        return out;
    }

    std::optional<std::vector<std::string>> hostNames(Deadline deadline) override
    {
        std::optional<QDBusConnection> bus = connection(deadline);
        const std::optional<int> ms = left(deadline);
        if (!bus || !ms)
            return std::nullopt;
        const QDBusMessage reply =
            bus->call(QDBusMessage::createMethodCall(busService, busPath, busService, QStringLiteral("ListNames")),
                      QDBus::Block, *ms);
        // None means the bus gave no usable answer; an empty list means it answered and no host is
        // there.
        const QVariant value = replyValue(reply);
        if (!value.canConvert<QStringList>())
            return std::nullopt;
        std::vector<std::string> out;
        for (const QString& name : value.toStringList())
            for (const QString& prefix : hostPrefixes)
                if (name.startsWith(prefix))
                    out.push_back(name.toStdString());
        return out;
    }

    std::vector<std::optional<int32_t>> processesOf(const std::vector<std::string>& busNames,
                                                    Deadline deadline) override
    {
        // Sized up front so that out[i] always belongs to busNames[i]. If the deadline stops the
        // sending after three of five names, the last two stay none.
        std::vector<std::optional<int32_t>> out(busNames.size());
        std::optional<QDBusConnection> bus = connection(deadline);
        if (!bus)
            return out;
        // Sent together, answered together: one round trip for all the names.
        std::vector<QDBusPendingCall> calls;
        for (const std::string& name : busNames) {
            const std::optional<int> ms = left(deadline);
            if (!ms)
                break;
            QDBusMessage call = QDBusMessage::createMethodCall(busService, busPath, busService,
                                                               QStringLiteral("GetConnectionUnixProcessID"));
            call << QString::fromStdString(name);
            calls.push_back(bus->asyncCall(call, *ms));
        }
        for (size_t i = 0; i < calls.size(); ++i) {
            calls[i].waitForFinished();
            const QVariant value = replyValue(calls[i].reply());
            bool ok = false;
            const uint pid = value.toUInt(&ok);
            // A failed conversion leaves `ok` false and the entry none. The upper limit is there
            // because a larger value would turn negative in the cast.
            if (ok && pid > 0 && pid <= uint(INT32_MAX))
                out[i] = static_cast<int32_t>(pid);
        }
        return out;
    }

    std::optional<std::string> status(const std::string& service, const std::string& path, Deadline deadline) override
    {
        std::optional<QDBusConnection> bus = connection(deadline);
        if (!bus)
            return std::nullopt;
        // Items speak the interface of their watcher's family; which one is not recorded, so both are tried.
        for (const QString& interface : itemInterfaces) {
            // Worked out anew for each interface, so the second attempt gets only the time the
            // first one left.
            const std::optional<int> ms = left(deadline);
            if (!ms)
                return std::nullopt;
            const QDBusMessage reply =
                bus->call(propertyCall(QString::fromStdString(service), QString::fromStdString(path), interface,
                                       QStringLiteral("Status")),
                          QDBus::Block, *ms);
            const QVariant value = replyValue(reply);
            // Tests the exact type, because an invalid value would otherwise turn into an empty
            // string and pass for an answer.
            if (value.typeId() == QMetaType::QString)
                return value.toString().toStdString();
            // Other errors, such as an unknown interface, lead on to the next interface. A missing
            // owner or a timeout ends the search, since the same item would be asked again for
            // nothing.
            if (reply.type() != QDBusMessage::ErrorMessage || nobodyOwns(reply)
                || reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply"))
                return std::nullopt;
        }
        return std::nullopt;
    }

    std::optional<std::vector<PanelWindow>> windowsOf(const std::vector<int32_t>& processes, Deadline deadline) override
    {
        return windows_.of(processes, deadline);
    }

private:
    // A connection of this side's own, so that each thread keeps to its own; none without a session bus.
    std::optional<QDBusConnection> connection(Deadline)
    {
        if (connected_) {
            QDBusConnection bus(name_);
            if (bus.isConnected())
                return bus;
            // What is known about ownerless names held only while this connection delivered the
            // changes, so it is dropped along with it.
            ownerChanges_.reset();
            ownerless_.clear();
            QDBusConnection::disconnectFromBus(name_);
            connected_ = false;
        }
        // Without an address libdbus would launch a bus of its own for the display: never that.
        // QtDBus delivers replies through the application object, so without one nothing is asked.
        const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!address || !*address || !QCoreApplication::instance())
            return std::nullopt;
        // A bus that is not there is asked again only after a while, not on every call of a scan.
        const auto now = std::chrono::steady_clock::now();
        if (triedAt_ && now - *triedAt_ < std::chrono::seconds(5))
            return std::nullopt;
        // Noted before the attempt, so that a failure starts the five-second pause.
        triedAt_ = now;
        // QtDBus hands back the existing connection for a name already in use, so each attempt
        // needs a fresh one. The counter is atomic because sides on different threads share it.
        static std::atomic<int> count {0};
        name_ = QStringLiteral("tabulo-status-notifier-%1").arg(++count);
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name_);
        if (!bus.isConnected()) {
            QDBusConnection::disconnectFromBus(name_);
            return std::nullopt;
        }
        connected_ = true;
        // Cleared on success, so that a connection lost later is reopened without the pause.
        triedAt_.reset();
        if (follow_) {
            // Watching before the first question: a change after the answer is heard as a signal.
            ownerChanges_ = std::make_unique<QDBusServiceWatcher>();
            ownerChanges_->setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
            ownerChanges_->setConnection(bus);
            ownerChanges_->setWatchedServices(watcherNames);
            // Gaining and losing an owner both erase the entry, and the next watcher() call asks
            // that name again. With the service watcher as context object, the handler ends when
            // the watcher is destroyed.
            QObject::connect(ownerChanges_.get(), &QDBusServiceWatcher::serviceOwnerChanged, ownerChanges_.get(),
                             [this](const QString& name) { ownerless_.erase(name); });
        }
        return bus;
    }

    const bool follow_;
    QString name_;
    bool connected_ = false;
    std::unique_ptr<QDBusServiceWatcher> ownerChanges_;
    // Watcher names that had no owner, and when that was heard; a missed signal costs at most a minute.
    std::map<QString, std::chrono::steady_clock::time_point> ownerless_;
    // Holds a time only after a failed attempt; empty before the first one and while connected.
    std::optional<std::chrono::steady_clock::time_point> triedAt_;
    x11::ProcessWindows windows_;
};

} // namespace

std::unique_ptr<StatusNotifierSide> makeStatusNotifierSide(bool followWatchers)
{
    return std::make_unique<QtStatusNotifierSide>(followWatchers);
}

} // namespace tabulo
