// A bare Qt strip window with the same 250 ms ticker as the host: the idle floor to compare with.
#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget strip(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    const QRect screen = app.primaryScreen()->geometry();
    strip.setGeometry(screen.right() - 200, screen.top(), 200, 24);
    strip.show();
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [] {});
    ticker.start(250);
    return app.exec();
}
