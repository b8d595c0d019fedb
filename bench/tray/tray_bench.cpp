// One scan's reads against a real X server: a tray of our own with 10 docked icons among 40 other
// windows; and, run by sni_bench.sh, against a session bus with a watcher and real items.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include "native/controller/extras_rules.h"
#include "native/platform/status_notifier_items.h"

using namespace tabulo;

namespace {

struct Display {
    Display()
        : c(xcb_connect(nullptr, &screen))
    {
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    }
    ~Display() { xcb_disconnect(c); }
    xcb_atom_t atom(const std::string& name)
    {
        auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, name.size(), name.data()), nullptr);
        const xcb_atom_t a = r ? r->atom : 0;
        free(r);
        return a;
    }
    xcb_window_t window(xcb_window_t parent, int16_t x, int16_t y, uint16_t w, uint16_t h)
    {
        const xcb_window_t id = xcb_generate_id(c);
        const uint32_t events = XCB_EVENT_MASK_BUTTON_PRESS;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, id, parent, x, y, w, h, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        xcb_map_window(c, id);
        return id;
    }
    void sync() { free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
    int screen = 0;
    xcb_connection_t* c;
    xcb_window_t root;
};

// Made once: the benchmark runs its function several times, and one tray for all of them is enough.
struct TrayOfOurOwn {
    TrayOfOurOwn();
    Display tray, apps;
};

TrayOfOurOwn::TrayOfOurOwn()
{
    const xcb_window_t owner = tray.window(tray.root, -10, -10, 1, 1);
    const xcb_window_t panel = tray.window(tray.root, 0, 0, 400, 24);
    xcb_set_selection_owner(tray.c, owner, tray.atom("_NET_SYSTEM_TRAY_S" + std::to_string(tray.screen)),
                            XCB_CURRENT_TIME);
    for (int i = 0; i < 40; ++i)
        apps.window(apps.root, 50 + i, 100 + i, 300, 200);
    for (uint32_t i = 0; i < 10; ++i) {
        const xcb_window_t socket = tray.window(panel, int16_t(4 + 24 * i), 2, 20, 20);
        const xcb_window_t icon = apps.window(apps.root, 0, 0, 20, 20);
        const uint32_t info[] = {0, 1}, pid = 1000 + i;
        xcb_change_property(apps.c, XCB_PROP_MODE_REPLACE, icon, apps.atom("_XEMBED_INFO"), XCB_ATOM_CARDINAL, 32, 2,
                            info);
        xcb_change_property(apps.c, XCB_PROP_MODE_REPLACE, icon, apps.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                            &pid);
        apps.sync();
        xcb_reparent_window(tray.c, icon, socket, 0, 0);
    }
    tray.sync();
}

void ScanTwentyApplications(benchmark::State& state, bool spaced)
{
    static TrayOfOurOwn fixture;
    std::vector<ScanCandidate> candidates;
    for (int i = 0; i < 20; ++i)
        candidates.push_back({1000 + i, "app" + std::to_string(i)});
    const std::vector<Rect> screens {{0, 0, 1440, 900}};
    auto source = makeTrayItems();
    Detections found;
    for (auto _ : state) {
        if (spaced) {
            // As scans come, 5 s apart: each looks the tray's icons up afresh.
            state.PauseTiming();
            std::this_thread::sleep_for(std::chrono::milliseconds(1100));
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(found = scanTrayItems(candidates, screens, *source));
    }
    state.counters["present"] =
        double(std::count_if(found.begin(), found.end(), [](auto& f) { return f.second == "present"; }));
}
BENCHMARK_CAPTURE(ScanTwentyApplications, back_to_back, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScanTwentyApplications, spaced, true)->Unit(benchmark::kMillisecond)->Iterations(8);

void TrustCheck(benchmark::State& state)
{
    auto source = makeTrayItems();
    for (auto _ : state)
        benchmark::DoNotOptimize(source->readable());
}
BENCHMARK(TrustCheck)->Unit(benchmark::kMicrosecond);

// The processes whose StatusNotifierItems sni_bench.sh registered, space-separated.
std::vector<int32_t> itemProcesses()
{
    std::vector<int32_t> out;
    std::istringstream in(std::getenv("TABULO_BENCH_ITEM_PIDS") ? std::getenv("TABULO_BENCH_ITEM_PIDS") : "");
    for (int32_t pid; in >> pid;)
        out.push_back(pid);
    return out;
}

// As the 5-second timer runs it: each scan reads the watcher, the items' processes and the host's
// panel afresh, then each application's items' Status.
void ScanWithStatusNotifierItems(benchmark::State& state)
{
    std::vector<ScanCandidate> candidates;
    for (int32_t pid : itemProcesses())
        candidates.push_back({pid, "item" + std::to_string(pid)});
    if (candidates.empty()) {
        state.SkipWithError("no items: run bench/tray/sni_bench.sh");
        return;
    }
    while (candidates.size() < 20)
        candidates.push_back({int32_t(100000 + candidates.size()), "app" + std::to_string(candidates.size())});
    const std::vector<Rect> screens {{0, 0, 1440, 900}};
    auto source = makeTrayItems();
    Detections found;
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        state.ResumeTiming();
        benchmark::DoNotOptimize(found = scanTrayItems(candidates, screens, *source));
    }
    state.counters["present"] =
        double(std::count_if(found.begin(), found.end(), [](auto& f) { return f.second == "present"; }));
}
BENCHMARK(ScanWithStatusNotifierItems)->Unit(benchmark::kMillisecond)->Iterations(8);

// The main thread's trust check when no XEmbed tray runs: watcher, hosts and the host's panel,
// asked afresh (the product asks at most every 2 s).
void StatusNotifierTrustCheck(benchmark::State& state)
{
    if (itemProcesses().empty()) {
        state.SkipWithError("no watcher: run bench/tray/sni_bench.sh");
        return;
    }
    // Three seconds pass between checks: the last answer is always too old to be reused.
    std::chrono::seconds later {0};
    StatusNotifierItems source(makeStatusNotifierSide(), makeStatusNotifierSide(),
                               [&later] { return std::chrono::steady_clock::now() + later; });
    bool trusted = false;
    for (auto _ : state) {
        later += std::chrono::seconds(3);
        benchmark::DoNotOptimize(trusted = source.readable());
    }
    state.counters["trusted"] = trusted;
}
BENCHMARK(StatusNotifierTrustCheck)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // The session bus is reached through Qt, which wants its application object, as in the product.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
