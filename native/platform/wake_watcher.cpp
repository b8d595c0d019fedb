// Wake notification from logind; without a system bus it simply never fires.
#include "native/platform/wake_watcher.h"

#include <QDBusConnection>

namespace tabulo {

WakeWatcher::WakeWatcher(std::function<void()> woke)
    : woke_(std::move(woke))
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected())
        bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                    QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                    SLOT(prepareForSleep(bool)));
}

void WakeWatcher::prepareForSleep(bool sleeping)
{
    if (!sleeping && woke_)
        woke_();
}

} // namespace tabulo
