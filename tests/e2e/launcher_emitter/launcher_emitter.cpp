// An application's side of the launcher-entry API for end-to-end runs: stays on the session bus
// and sends com.canonical.Unity.LauncherEntry.Update when told.
//
//   launcher_emitter        prints "ready" once connected; then lines on stdin:
//                           "<app uri> <key>=<value> ..." (value: true, false, an integer, or a
//                           number with a point) sends one update; "quit" leaves the bus.
//                           Each is answered with "ok" once the bus has the signal.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariantMap>

#include "support/stdin_commands.h"

namespace {

QVariant value(const QByteArray& text)
{
    if (text == "true" || text == "false")
        return text == "true";
    if (text.contains('.'))
        return text.toDouble();
    return text.toLongLong();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return 1;
    auto input = e2e::answerCommands([&bus](const QByteArray& command) -> QByteArray {
        if (command == "quit") {
            QCoreApplication::quit();
            return "ok";
        }
        const QList<QByteArray> words = command.split(' ');
        QVariantMap properties;
        for (qsizetype i = 1; i < words.size(); ++i) {
            const qsizetype eq = words[i].indexOf('=');
            if (eq > 0)
                properties.insert(QString::fromUtf8(words[i].left(eq)), value(words[i].mid(eq + 1)));
        }
        QDBusMessage update =
            QDBusMessage::createSignal(QStringLiteral("/com/example/Emitter"),
                                       QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
        update << QString::fromUtf8(words[0]) << properties;
        bus.send(update);
        // A round trip to the bus: the signal went out before its answer comes back.
        bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
        return "ok";
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
