// Times dockRead and the keeper's check on Plank's settings (keyfile backend) against the property list.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "native/dock/dock.h"
#include "native/dock/dock_source.h"

namespace {

namespace fs = std::filesystem;
using namespace tabulo;

fs::path scratch;

void readOnce(benchmark::State& state, DockKind kind)
{
    dock::DockSource source = dock::openDockSource(kind);
    std::string error;
    // Hidden first, so each iteration is the keeper's quiet path: one read, no write.
    dock::maintainDock(true, false, error, nullptr, *source.domain, *source.restarter);
    for (auto _ : state) {
        bool hidden = dock::dockIsHidden(dock::dockRead(*source.domain).value());
        benchmark::DoNotOptimize(hidden);
    }
}

void BM_PlankRead(benchmark::State& state) { readOnce(state, DockKind::Plank); }
void BM_PropertyListRead(benchmark::State& state) { readOnce(state, DockKind::PropertyList); }
BENCHMARK(BM_PlankRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PropertyListRead)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    std::string pattern = (fs::temp_directory_path() / "tabulo-dock-source-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return 1;
    scratch = pattern;
    setenv("HOME", pattern.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
    setenv("GSETTINGS_BACKEND", "keyfile", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(scratch);
    return 0;
}
