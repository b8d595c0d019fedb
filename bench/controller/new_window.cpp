// A new window to its running dot: the controller on this desktop's services (real workspace, real
// strip), a client window mapped ROUNDS times; prints the milliseconds from the map request to
// the strip showing the application as running, and the refreshes of the strip per new window.
// Usage: new_window [ROUNDS]   (under an X display; bench/controller/new_window.sh sets one up)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include "native/controller/native_controller.h"
#include "native/strip/strip_view.h"

extern char** environ;

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}

// The strip shows an icon with a running dot for `id`.
bool dotShown(tabulo::NativeController& controller, const std::string& id)
{
    const tabulo::StripView* strip = controller.strip();
    if (!strip)
        return false;
    const auto& items = strip->state().items;
    return std::any_of(items.begin(), items.end(),
                       [&](const tabulo::StripItem& item) { return item.entry.id == id && item.running; });
}

void spin(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    QApplication app(argc, argv);
    tabulo::NativeController controller;
    controller.start();
    controller.configure({{"pinned", nlohmann::json::array()}, {"showRunning", true}, {"maxIcons", 12}});
    spin(5000); // the catalog loads, the windows already open are read

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t pidAtom = atom(c, "_NET_WM_PID");
    const xcb_atom_t activeAtom = atom(c, "_NET_ACTIVE_WINDOW");
    char host[256] = {};
    gethostname(host, sizeof host - 1);

    std::vector<double> latencies;
    std::vector<double> refreshes;
    for (int round = 0; round < rounds; ++round) {
        // Each window its own application and process, as a newly started program is.
        const std::string cls = "LatencyProbe" + std::to_string(round);
        std::string sleeper = "300";
        char* args[] = {const_cast<char*>("sleep"), sleeper.data(), nullptr};
        pid_t child = 0;
        posix_spawnp(&child, "sleep", nullptr, nullptr, args, environ);
        spin(50);
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, 40, 40, 400, 300, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        const std::string wmClass = "latency-probe" + std::string(1, '\0') + cls + std::string(1, '\0');
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, wmClass.size(),
                            wmClass.data());
        const uint32_t pid = uint32_t(child);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, pidAtom, XCB_ATOM_CARDINAL, 32, 1, &pid);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8, strlen(host),
                            host);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, cls.size(), cls.data());
        const uint64_t before = controller.refreshCount();
        QElapsedTimer clock;
        xcb_map_window(c, w);
        // Started from a launcher, the program's window is also made the active one.
        xcb_client_message_event_t activate {};
        activate.response_type = XCB_CLIENT_MESSAGE;
        activate.format = 32;
        activate.window = w;
        activate.type = activeAtom;
        activate.data.data32[0] = 2;
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&activate));
        xcb_flush(c);
        clock.start();
        while (!dotShown(controller, cls) && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        // Whatever else the same window brings (its placement, focus, restacking) settles.
        spin(1000);
        if (dotShown(controller, cls))
            latencies.push_back(ms);
        refreshes.push_back(double(controller.refreshCount() - before));
        xcb_destroy_window(c, w);
        xcb_flush(c);
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
        spin(500);
    }
    std::vector<double> sorted = latencies;
    std::sort(sorted.begin(), sorted.end());
    printf("new window to running dot: median %.1f ms, max %.1f ms over %zu of %d windows\n", median(latencies),
           sorted.empty() ? 0.0 : sorted.back(), latencies.size(), rounds);
    printf("refreshes per new window: median %.0f, max %.0f; each:", median(refreshes),
           refreshes.empty() ? 0.0 : *std::max_element(refreshes.begin(), refreshes.end()));
    for (double r : refreshes)
        printf(" %.0f", r);
    printf("\n");
    controller.stop();
    xcb_disconnect(c);
    return latencies.size() == size_t(rounds) ? 0 : 1;
}
