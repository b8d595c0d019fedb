// The running applications a Wayland compositor's window list makes, grouped as the strip groups
// them: prints one line each time they change, and activates an application when told so on its
// standard input ("activate <desktop id>"); "card <desktop id>" prints what the window server
// gives for its windows (from the desktop value).
//   wayland_apps            lines "apps: <id>,<id>,… active: <id>"
//   wayland_apps --globals  the compositor's globals and which window images it offers
#include <cstdio>
#include <string>

#include <QGuiApplication>
#include <QSocketNotifier>

#include <unistd.h>

#include <algorithm>

#include "native/platform/client_windows.h"
#include "native/platform/wayland_windows.h"
#include "native/platform/window_images.h"
#include "native/platform/x11/x11_workspace.h"

using namespace tabulo;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "--globals") {
        const std::vector<std::string> globals = waylandGlobals();
        for (const std::string& g : globals)
            std::printf("%s\n", g.c_str());
        const char* offers[] = {"none", "ext_image_copy_capture", "kwin_screenshot"};
        std::printf("window images: %s\n", offers[int(windowImageOffer(globals, kwinScreenShotOffered()))]);
        return globals.empty() ? 2 : 0;
    }
    WaylandWindows wayland = makeWaylandWindows();
    const std::shared_ptr<WindowServer> server = wayland.server;
    X11Workspace workspace(std::move(wayland.reader), nullptr, server);
    if (!workspace.connected()) {
        std::printf("not connected\n");
        return 2;
    }
    const auto print = [&] {
        std::string line = "apps:";
        std::string active;
        const DesktopValue state = workspace.state();
        const int32_t front = state->activeApp;
        const char* separator = " ";
        for (const RunningApp& a : state->runningApplications()) {
            line += separator + a.bundleIdentifier;
            separator = ",";
            if (a.processIdentifier == front)
                active = a.bundleIdentifier;
        }
        std::printf("%s active: %s\n", line.c_str(), active.c_str());
        std::fflush(stdout);
    };
    workspace.setObserver([&](const DesktopChange&) { print(); });
    workspace.whenApplicationsKnown(print);
    std::string pending;
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[512];
        const ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, size_t(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            const std::string line = pending.substr(0, end);
            const size_t space = line.find(' ');
            const std::string command = line.substr(0, space);
            const std::string id = space == std::string::npos ? std::string() : line.substr(space + 1);
            std::string answer = "no such application";
            const DesktopValue state = workspace.state();
            for (const RunningApp& a : state->runningApplications()) {
                if (a.bundleIdentifier != id)
                    continue;
                if (command == "activate") {
                    answer = workspace.activate(a.processIdentifier) ? "asked" : "refused";
                } else if (command == "card") {
                    // What the card would show: the application's windows in the desktop value,
                    // and what a capture of each gives.
                    answer.clear();
                    const DesktopApp* owner = state->app(a.processIdentifier);
                    for (uint32_t w : owner ? owner->windows : std::vector<uint32_t> {}) {
                        const DesktopWindow* window = state->window(w);
                        const WindowCapture shot = server->capture(w, [](double, double) {
                            return std::pair {316, 200};
                        });
                        answer += (window ? window->identity.title : std::string("?")) + " ("
                            + (shot.noImage == NoImage::notOffered ? "no image" : "other") + ");";
                    }
                }
            }
            std::printf("%s: %s\n", line.c_str(), answer.c_str());
            std::fflush(stdout);
        }
    });
    return app.exec();
}
