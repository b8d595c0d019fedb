// A bus name's owner followed through signals and one call whose answer nobody waits for.
#include "host/shell/bus_name_watch.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

namespace host {

BusNameWatch::BusNameWatch(const QDBusConnection& bus, const QString& name, std::function<void(bool owned)> changed,
                           QObject* parent)
    : QObject(parent)
    , changed_(std::move(changed))
{
    if (!bus.isConnected()) {
        owned_ = false;
        return;
    }
    // Listening before asking: a change after the answer then arrives as a signal after it.
    watcher_ = new QDBusServiceWatcher(name, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) { set(!newOwner.isEmpty()); });
    QDBusMessage ask =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask << name;
    auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(ask), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<bool> reply = *call;
        if (reply.isValid())
            set(reply.argumentAt<0>());
        call->deleteLater();
    });
}

void BusNameWatch::set(bool owned)
{
    if (owned_ == owned)
        return;
    owned_ = owned;
    if (changed_)
        changed_(owned);
}

} // namespace host
