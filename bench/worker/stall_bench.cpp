// The longest gap between two turns of the main loop while the worker scans 2,000 desktop entries and restarts the
// Dock, and while the installed list and a Dock import are answered over 2,000 entries.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <time.h>

#include <QCoreApplication>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "native/dock/app_locator.h"
#include "native/dock/applications.h"
#include "native/dock/dock.h"
#include "native/dock/dock_restarter.h"
#include "native/dock/preference_domain.h"
#include "native/platform/worker.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class NoLocator final : public tabulo::dock::AppLocator {
public:
    std::optional<std::string> locate(const std::string&) override { return std::nullopt; }
};

struct Scratch {
    Scratch()
    {
        std::string pattern = (fs::temp_directory_path() / "tabulo-stall-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        path = pattern;
        const fs::path root = path / "applications";
        for (int i = 0; i < 2000; ++i) {
            const fs::path dir = i % 10 == 0 ? root / ("group" + std::to_string(i % 7)) : root;
            fs::create_directories(dir);
            std::ofstream(dir / ("app" + std::to_string(i) + ".desktop"))
                << "[Desktop Entry]\nType=Application\nName=Application " << (2000 - i) << "\nExec=true %U\nIcon=app"
                << i << "\n";
        }
    }
    ~Scratch() { fs::remove_all(path); }
    fs::path path;
};

// One scan and one Dock restart submitted together; the main loop turns as often as it can and
// the longest gap between two turns is the stall a user would feel. With argument 0 nothing is
// submitted and the loop turns for 100 ms: the stall the machine itself causes, for comparison.
void StallWhileScanningAndRestarting(benchmark::State& state)
{
    const bool submit = state.range(0) != 0;
    static Scratch scratch;
    const std::vector<std::string> roots {(scratch.path / "applications").string()};
    auto worker = tabulo::makeThreadWorker("tabulo-worker");
    double worst = 0;
    size_t scanned = 0;
    for (auto _ : state) {
        int pending = submit ? 2 : 0;
        const auto start = Clock::now();
        if (submit) {
            worker->submit(
                [&roots, &scanned, &pending] {
                    NoLocator locator;
                    const auto apps = tabulo::dock::installedApps(roots, locator);
                    return [&scanned, &pending, n = apps.size()] {
                        scanned = n;
                        --pending;
                    };
                },
                [&pending](const std::string&) { --pending; });
            worker->submit(
                [&pending] {
                    tabulo::dock::SignalRestarter restarter;
                    const auto status = restarter.restart();
                    benchmark::DoNotOptimize(status);
                    return [&pending] { --pending; };
                },
                [&pending](const std::string&) { --pending; });
        }
        double longest = 0;
        auto last = Clock::now();
        while (pending > 0 || (!submit && Clock::now() - start < std::chrono::milliseconds(100))) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            const auto now = Clock::now();
            longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        }
        worst = std::max(worst, longest);
        state.SetIterationTime(longest / 1000);
    }
    state.counters["longest_stall_ms"] = worst;
    state.counters["apps"] = static_cast<double>(scanned);
}
BENCHMARK(StallWhileScanningAndRestarting)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// A Dock of twenty applications that have moved, so each is looked up by its identifier.
class MovedDock final : public tabulo::dock::PreferenceDomain {
public:
    std::optional<nlohmann::json> copyValue(const std::string& key) override
    {
        if (key != "persistent-apps")
            return std::nullopt;
        auto items = nlohmann::json::array();
        for (int i = 0; i < 20; ++i)
            items.push_back({{"tile-type", "file-tile"},
                             {"tile-data",
                              {{"bundle-identifier", "app" + std::to_string(i * 97) + ".desktop"},
                               {"file-data", {{"_CFURLString", "file:///nowhere/App" + std::to_string(i) + ".app/"}}},
                               {"file-label", "App " + std::to_string(i)}}}});
        return items;
    }
    void setValue(const std::string&, const nlohmann::json&) override { }
    bool synchronize() override { return true; }
};

// What the `installed` and `import` commands cost the main loop over 2,000 entries. Argument 0:
// as they ran before, walking the folders on the main thread inside the command. Argument 1: the
// catalog reads the folders on the worker and the commands answer from its index.
void StallWhileListingAndImporting(benchmark::State& state)
{
    const bool catalog = state.range(0) != 0;
    static Scratch scratch;
    const std::string folder = (scratch.path / "applications").string();
    const std::vector<std::string> roots {folder};
    auto worker = tabulo::makeThreadWorker("tabulo-worker");
    double worst = 0, commands = 0;
    size_t listed = 0, imported = 0;
    // The commands' own CPU time on the main thread, which the machine's load does not blur.
    const auto threadMs = [] {
        timespec t {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
    };
    for (auto _ : state) {
        double longest = 0;
        auto last = Clock::now();
        const auto turn = [&] {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            const auto now = Clock::now();
            longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        };
        MovedDock dock;
        if (catalog) {
            tabulo::AppCatalog::Services services;
            services.folders = [&] { return roots; };
            services.read = tabulo::dock::readApplications;
            services.worker = worker.get();
            tabulo::AppCatalog applications(std::move(services));
            while (!applications.index())
                turn();
            turn();
            double begun = threadMs();
            listed = tabulo::dock::installedApps(applications.index()).size();
            commands = std::max(commands, threadMs() - begun);
            turn();
            begun = threadMs();
            tabulo::dock::IndexAppLocator locator(applications.index());
            imported = tabulo::dock::dockImport(dock, locator)["apps"].size();
            commands = std::max(commands, threadMs() - begun);
            turn();
        } else {
            turn();
            double begun = threadMs();
            NoLocator none;
            listed = tabulo::dock::installedApps(roots, none).size();
            commands = std::max(commands, threadMs() - begun);
            turn();
            begun = threadMs();
            tabulo::dock::RootsAppLocator locator(roots);
            imported = tabulo::dock::dockImport(dock, locator)["apps"].size();
            commands = std::max(commands, threadMs() - begun);
            turn();
        }
        worst = std::max(worst, longest);
        state.SetIterationTime(longest / 1000);
    }
    state.counters["longest_stall_ms"] = worst;
    state.counters["apps"] = static_cast<double>(listed);
    state.counters["imported"] = static_cast<double>(imported);
    state.counters["command_cpu_ms"] = commands;
}
BENCHMARK(StallWhileListingAndImporting)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
