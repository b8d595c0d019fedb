// Whether KWin's screenshot service would give this program a window's image.
#include "native/platform/window_images.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace tabulo {

bool kwinScreenShotOffered()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = QStringLiteral("org.kde.KWin.ScreenShot2");
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(service))
        return false;
    // KWin answers only programs whose desktop entry names the interface
    // (X-KDE-DBUS-Restricted-Interfaces); its introspection tells whether it is there at all.
    QDBusMessage ask = QDBusMessage::createMethodCall(service, QStringLiteral("/org/kde/KWin/ScreenShot2"),
                                                      QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                                      QStringLiteral("Introspect"));
    const QDBusMessage reply = bus.call(ask, QDBus::Block, 500);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && reply.arguments().first().toString().contains(QStringLiteral("CaptureWindow"));
}

} // namespace tabulo
