// refresh() with 100 running applications and 30 pinned ones, strip present.
#include <cstdlib>

#include <QApplication>

#include <benchmark/benchmark.h>

#include "native/controller/native_controller.h"
#include "support/fakes.h"

using namespace tabulo;
using namespace tabulo::testing;

// Measures the controller against a fake platform, so no real desktop's windows enter the times.
// The first case fills the fake workspace, optionally starts the controller, configures it and
// only then times refresh; its two variants differ in nothing but the start() call. The second
// times the fake workspace's value() alone, with no controller.
static void RefreshWithManyApps(benchmark::State& state, bool withStrip)
{
    FakePlatform fake {};
    NativeController controller(fakePlatform(fake));
    std::vector<std::string> running;
    // Record 4 reads "104|app4.desktop|/usr/share/applications/app4.desktop|App 4|accessory"; one
    // in five carries that last field, 20 in all.
    for (int i = 0; i < 100; ++i)
        running.push_back(std::to_string(100 + i) + "|app" + std::to_string(i) + ".desktop|/usr/share/applications/app"
                          + std::to_string(i) + ".desktop|App " + std::to_string(i) + (i % 5 == 4 ? "|accessory" : ""));
    fake.workspace->setApps(running);
    // The pinned ids are the even ones from app0 to app58, so each matches a running record, six
    // of them accessory ones such as app4; i % 3 gives each policy ten entries.
    nlohmann::json pinned = nlohmann::json::array();
    // Every other pinned app runs; a third of them yield while running.
    for (int i = 0; i < 30; ++i)
        pinned.push_back({{"id", "app" + std::to_string(i * 2) + ".desktop"},
                          {"name", "Pinned " + std::to_string(i)},
                          {"path", "/usr/share/applications/app" + std::to_string(i * 2) + ".desktop"},
                          {"policy",
                           i % 3 == 0       ? "running"
                               : i % 3 == 1 ? "auto"
                                            : "always"}});
    if (withStrip)
        controller.start();
    controller.configure({{"pinned", pinned}, {"maxIcons", 8}});
    for (auto _ : state)
        controller.refresh(false);
    state.counters["visible"] = static_cast<double>(controller.snapshot()["visible"].size());
}
BENCHMARK_CAPTURE(RefreshWithManyApps, with_strip, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RefreshWithManyApps, without_strip, false)->Unit(benchmark::kMicrosecond);

// The workspace's part, once per change rather than per refresh: making the value of 100 applications.
static void ReadRunningApps(benchmark::State& state)
{
    FakeWorkspace workspace;
    std::vector<std::string> running;
    for (int i = 0; i < 100; ++i)
        running.push_back(std::to_string(100 + i) + "|app" + std::to_string(i) + ".desktop|/usr/share/applications/app"
                          + std::to_string(i) + ".desktop|App " + std::to_string(i));
    workspace.setApps(running);
    for (auto _ : state)
        benchmark::DoNotOptimize(workspace.value());
}
BENCHMARK(ReadRunningApps)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when QApplication is constructed, so this has to come first;
    // the final 0 keeps a value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
