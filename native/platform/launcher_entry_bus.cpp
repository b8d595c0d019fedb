// Launcher-entry updates from the session bus.
#include "native/platform/launcher_entries.h"

#include <set>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QObject>

namespace tabulo {
namespace {

// Turns Update signals from the session bus into decoded launcher updates and tells the observer
// when a sender has left. A signal passes a shape check, has its dictionary unpacked into plain
// values and is decoded; only then is its sender remembered and watched, and the update handed on.
// Departures come from the service watcher or from a one-time ownership query, and both end in the
// same method, which forgets the sender before reporting it.
const QString unityService = QStringLiteral("com.canonical.Unity");
const QString launcherInterface = QStringLiteral("com.canonical.Unity.LauncherEntry");
// A sender remembered for its leaving; past this, updates from new senders are not followed.
constexpr size_t watchedSendersLimit = 256;

// Maps a D-Bus value to the few types the decoder takes: signed integers widen to int64_t,
// unsigned ones and bytes to uint64_t, so a UInt 5 arrives as an unsigned 5. Arrays, structures
// and other types become monostate, which keeps the property's key in the list without a value.
LauncherValue launcherValue(QVariant value)
{
    // The value may itself be a wrapped variant; one layer is taken off, and a variant nested
    // deeper falls to the default case.
    if (value.canConvert<QDBusVariant>() && value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::LongLong:
        return static_cast<int64_t>(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULongLong:
        return static_cast<uint64_t>(value.toULongLong());
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString().toStdString();
    default:
        return std::monostate {};
    }
}

class BusLauncherEntries final : public QObject, public LauncherEntrySource {
    Q_OBJECT
public:
    explicit BusLauncherEntries(QDBusConnection bus)
        : bus_(std::move(bus))
        , watcher_(this)
    {
        watcher_.setConnection(bus_);
        watcher_.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &BusLauncherEntries::senderLeft);
        // An empty path listens on every object path: each application picks its own.
        bus_.connect(QString(), QString(), launcherInterface, QStringLiteral("Update"), this,
                     SLOT(received(QDBusMessage)));
        // Asked without waiting, and without queueing: another owner keeps the name, and we only listen.
        QDBusMessage request = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
        constexpr uint doNotQueue = 4;
        request << unityService << doNotQueue;
        // The reply is dropped because neither outcome changes anything here: the subscription
        // above does not depend on owning the name.
        bus_.asyncCall(request);
    }

    ~BusLauncherEntries() override
    {
        bus_.disconnect(QString(), QString(), launcherInterface, QStringLiteral("Update"), this,
                        SLOT(received(QDBusMessage)));
    }

    void setObserver(std::function<void(const std::string&, const LauncherUpdate&)> update,
                     std::function<void(const std::string&)> gone) override
    {
        update_ = std::move(update);
        gone_ = std::move(gone);
    }

private slots:
    void received(const QDBusMessage& message)
    {
        const QList<QVariant> arguments = message.arguments();
        // The signature guarantees a string followed by a string-to-variant map, which the
        // unpacking below relies on. The sender's name is needed as the identity under which it is
        // later reported gone.
        if (message.signature() != QStringLiteral("sa{sv}") || arguments.size() != 2 || message.service().isEmpty())
            return;
        const QDBusArgument dictionary = arguments[1].value<QDBusArgument>();
        if (dictionary.currentType() != QDBusArgument::MapType)
            return;
        std::vector<LauncherProperty> properties;
        dictionary.beginMap();
        while (!dictionary.atEnd()) {
            QString key;
            QDBusVariant value;
            dictionary.beginMapEntry();
            // Extraction moves a cursor through the message, so key and value must be read in this
            // order and between the begin and end of the entry.
            dictionary >> key >> value;
            dictionary.endMapEntry();
            properties.push_back({key.toStdString(), launcherValue(value.variant())});
        }
        dictionary.endMap();
        // Decoded before the sender is remembered, so that signals which do not decode take none
        // of the limited places.
        const std::optional<LauncherUpdate> update =
            decodeLauncherUpdate(arguments[0].toString().toStdString(), properties);
        if (!update)
            return;
        const QString sender = message.service();
        if (!watched_.contains(sender)) {
            // With 256 senders remembered, the update of a 257th is dropped rather than passed on,
            // since its leaving could not be reported. A place frees up when a remembered sender
            // leaves.
            if (watched_.size() >= watchedSendersLimit)
                return;
            watched_.insert(sender);
            watcher_.addWatchedService(sender);
            // A sender that left before the watch was in place (gdbus emit does at once) would
            // never be reported gone: asked after the watch, the bus answers in order.
            QDBusMessage has = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
            has << sender;
            auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(has), this);
            // The answer is handled from the event loop, after the update below has been
            // delivered, so gone cannot come before it. The sender is captured by value because
            // the local is dead by then.
            connect(call, &QDBusPendingCallWatcher::finished, this, [this, sender](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                const QDBusPendingReply<bool> reply = *done;
                // The watcher may have reported the departure already; the sender is then no
                // longer in the set, and gone is not called twice. A failed query is not taken as
                // a departure.
                if (reply.isValid() && !reply.value() && watched_.contains(sender))
                    senderLeft(sender);
            });
        }
        if (update_)
            update_(sender.toStdString(), *update);
    }

    void senderLeft(const QString& sender)
    {
        watched_.erase(sender);
        watcher_.removeWatchedService(sender);
        if (gone_)
            gone_(sender.toStdString());
    }

private:
    QDBusConnection bus_;
    QDBusServiceWatcher watcher_;
    // Unique names of the senders whose leaving is still to be reported; kept in step with the
    // watcher's list.
    std::set<QString> watched_;
    std::function<void(const std::string&, const LauncherUpdate&)> update_;
    std::function<void(const std::string&)> gone_;
};

} // namespace

std::unique_ptr<LauncherEntrySource> makeLauncherEntrySource()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return nullptr;
    return std::make_unique<BusLauncherEntries>(bus);
}

} // namespace tabulo

#include "launcher_entry_bus.moc"
