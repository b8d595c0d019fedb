// The running applications a Wayland compositor's window list makes, grouped as the strip groups
// them: prints one line each time they change, and activates an application when told so on its
// standard input ("activate <desktop id>").
//   wayland_apps            lines "apps: <id>,<id>,… active: <id>"
//   wayland_apps --globals  the compositor's globals and which window images it offers
#include <cstdio>
#include <string>

#include <QGuiApplication>
#include <QSocketNotifier>

#include <unistd.h>

#include "native/platform/client_windows.h"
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
    X11Workspace workspace(makeWaylandClientWindows(), nullptr);
    if (!workspace.connected()) {
        std::printf("not connected\n");
        return 2;
    }
    const auto print = [&] {
        std::string line = "apps:";
        std::string active;
        const int32_t front = workspace.activeProcess();
        const char* separator = " ";
        for (const RunningApp& a : workspace.runningApplications()) {
            line += separator + a.bundleIdentifier;
            separator = ",";
            if (a.processIdentifier == front)
                active = a.bundleIdentifier;
        }
        std::printf("%s active: %s\n", line.c_str(), active.c_str());
        std::fflush(stdout);
    };
    workspace.setObserver([&](WorkspaceEvent) { print(); });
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
            const std::string id = line.starts_with("activate ") ? line.substr(9) : std::string();
            bool done = false;
            for (const RunningApp& a : workspace.runningApplications())
                if (!id.empty() && a.bundleIdentifier == id)
                    done = workspace.activate(a.processIdentifier);
            std::printf("%s: %s\n", line.c_str(), done ? "asked" : "no such application");
            std::fflush(stdout);
        }
    });
    return app.exec();
}
