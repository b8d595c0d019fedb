// Shows the real strip windows on the X display and saves pictures of the screen's top edge to look at.
//   strip_shot <dir>   after-centred.png (light, back from centred mode), dark.png, dark-centred.png
#include <cstdio>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include "native/controller/controller_platform.h"
#include "native/controller/native_controller.h"

using nlohmann::json;

namespace {

// Takes a real controller on the system platform through centred and uncentred layouts, first in
// the appearance it starts with and then in dark, and saves doubled pictures of the top edge. Each
// picture comes after settle(), which keeps the event loop turning instead of sleeping, so the
// strip can lay out and paint. The exit code is 0 when all pictures were saved, 1 when one failed
// and 2 without a directory.
void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Covers the right end of the top edge: on a screen 1440 wide it starts at x 1020. The result
// tells whether the file was written.
bool shoot(const QString& path)
{
    settle(600);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect top(screen->geometry().width() - 420, 0, 420, 40);
    return screen->grabWindow(0, top.x(), top.y(), top.width(), top.height()).scaled(840, 80).save(path);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: strip_shot <dir>\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    json pinned = json::array();
    for (const char* name : {"vim", "python3.11", "display-im6.q16", "plank"})
        pinned.push_back({{"id", std::string(name) + ".desktop"},
                          {"name", name},
                          {"path", std::string("/usr/share/applications/") + name + ".desktop"},
                          {"policy", "always"}});

    tabulo::NativeController controller(tabulo::ControllerPlatform::system());
    controller.start();
    controller.configure({{"pinned", pinned}, {"centered", true}});
    settle(400);
    controller.configure({{"pinned", pinned}, {"centered", false}});
    bool ok = shoot(dir + "/after-centred.png");
    controller.setAppearance(true);
    // The call stands before `ok`, so an earlier failure doesn't skip this picture.
    ok = shoot(dir + "/dark.png") && ok;
    controller.configure({{"pinned", pinned}, {"centered", true}});
    settle(300);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect g = screen->geometry();
    // The middle 420 pixels: on a screen 1440 wide, from 510 to 930.
    ok = screen->grabWindow(0, g.width() / 2 - 210, 0, 420, 40).scaled(840, 80).save(dir + "/dark-centred.png") && ok;
    ok = screen->grabWindow(0, g.width() - 420, 0, 420, 40).scaled(840, 80).save(dir + "/dark-centred-item.png") && ok;
    controller.stop();
    return ok ? 0 : 1;
}
