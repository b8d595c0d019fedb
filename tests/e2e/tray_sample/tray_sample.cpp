// A sample application for end-to-end runs: one titled window and a tray icon switched from stdin.
//
//   tray_sample TITLE      then lines on stdin: "show" docks the tray icon, "hide" removes it,
//                          "quit" ends; each is answered with the line "ok <command>".
#include <cstdio>

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QWidget>

#include <unistd.h>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("tray sample"));
    window.resize(240, 160);
    window.show();

    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        p.setBrush(QColor(200, 60, 40));
        p.drawEllipse(2, 2, 18, 18);
    }
    QSystemTrayIcon tray {QIcon(pixmap)};

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[256];
        const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            app.quit();
            return;
        }
        for (const QByteArray& line : QByteArray(chunk, int(n)).split('\n')) {
            const QByteArray command = line.trimmed();
            if (command.isEmpty())
                continue;
            if (command == "show")
                tray.show();
            else if (command == "hide")
                tray.hide();
            else if (command == "quit")
                app.quit();
            std::printf("ok %s\n", command.constData());
            std::fflush(stdout);
        }
    });
    return app.exec();
}
