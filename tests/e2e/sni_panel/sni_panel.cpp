// A panel for end-to-end runs: a StatusNotifierWatcher, a host registered with it, and the host's
// dock-type window across the top or bottom edge of the screen.
//
//   sni_panel top|bottom   prints "ready" once the watcher and the host are on the session bus;
//                          then lines on stdin: "top" / "bottom" move the panel, "items" asks for the
//                          registered items; each is answered with "ok <command>" (and the items).
#include <cstdio>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QScreen>
#include <QWidget>

#include "support/stdin_commands.h"

class Watcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registered)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    Watcher()
    {
        names.setConnection(QDBusConnection::sessionBus());
        names.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        // An item whose name leaves the bus leaves the list, as real watchers do.
        connect(&names, &QDBusServiceWatcher::serviceUnregistered, this, [this](const QString& service) {
            for (const QString& item : QStringList(items))
                if (item.section(QLatin1Char('/'), 0, 0) == service) {
                    items.removeAll(item);
                    emit StatusNotifierItemUnregistered(item);
                }
            names.removeWatchedService(service);
        });
    }

    QStringList registered() const { return items; }
    bool hostRegistered() const { return host; }
    int protocolVersion() const { return 0; }
    bool host = false;

public slots:
    void RegisterStatusNotifierItem(const QString& service)
    {
        // A path alone belongs to the caller's connection.
        const QString name = service.startsWith(QLatin1Char('/')) ? message().service() : service;
        const QString path = service.startsWith(QLatin1Char('/')) ? service : QStringLiteral("/StatusNotifierItem");
        const QString item = name + path;
        if (items.contains(item))
            return;
        items.append(item);
        names.addWatchedService(name);
        emit StatusNotifierItemRegistered(item);
    }
    void RegisterStatusNotifierHost(const QString&)
    {
        host = true;
        emit StatusNotifierHostRegistered();
    }

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    QStringList items;
    QDBusServiceWatcher names;
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "no session bus\n");
        return 1;
    }

    QWidget panel;
    panel.setWindowTitle(QStringLiteral("sni panel"));
    panel.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    panel.setAttribute(Qt::WA_X11NetWmWindowTypeDock);
    panel.setStyleSheet(QStringLiteral("background: #335"));
    auto place = [&](const QByteArray& edge) {
        const QRect screen = panel.screen()->geometry();
        panel.setGeometry(screen.x(), edge == "bottom" ? screen.bottom() - 23 : screen.y(), screen.width(), 24);
    };
    place(argc > 1 ? QByteArray(argv[1]) : QByteArray("top"));
    panel.show();

    Watcher watcher;
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties
                                | QDBusConnection::ExportAllSignals)
        || !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        std::fprintf(stderr, "cannot register the watcher\n");
        return 1;
    }
    // The host is this same process, so its panel is the window above.
    const QString host = QStringLiteral("org.kde.StatusNotifierHost-%1-1").arg(QCoreApplication::applicationPid());
    if (!bus.registerService(host)) {
        std::fprintf(stderr, "cannot register the host\n");
        return 1;
    }
    watcher.RegisterStatusNotifierHost(host);
    std::printf("ready\n");
    std::fflush(stdout);

    auto input = e2e::answerCommands([&](const QByteArray& command) {
        QByteArray reply = "ok " + command;
        if (command == "top" || command == "bottom")
            place(command);
        else if (command == "items")
            reply += " " + watcher.registered().join(QLatin1Char(' ')).toLocal8Bit();
        return reply;
    });
    return app.exec();
}

#include "sni_panel.moc"
