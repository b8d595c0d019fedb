// A sample application for end-to-end runs: one titled window and a tray icon switched from stdin.
//
//   tray_sample TITLE      then lines on stdin: "show" docks the tray icon, "hide" removes it,
//                          "quit" ends; each is answered with the line "ok <command>".

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>

#include "support/stdin_commands.h"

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

    auto input = e2e::answerCommands([&](const QByteArray& command) {
        if (command == "show")
            tray.show();
        else if (command == "hide")
            tray.hide();
        else if (command == "quit")
            app.quit();
        return "ok " + command;
    });
    return app.exec();
}
