// Times Load of config.json files with many pinned applications. `config_bench --peak FILE`
// loads FILE once in a fresh process and prints its peak resident memory.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "config/preferences.h"

namespace {

// Generates preference files of growing size, then times config::Load on them and checks that each
// load brought back as many pinned entries as were written. With --peak, main skips the benchmark
// library and loads the given file once, between two readings of the kernel's memory figures for
// this process. The generated files stay in the temporary directory, so later runs start without
// writing them again.
long statusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    // The field is passed with its colon: for "VmRSS:" parsing starts at offset 7, and atol skips
    // the padding and stops at the unit.
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field))
            return std::atol(line.c_str() + std::string_view(field).size() + 1);
    return 0;
}

// A file of `count` pinned desktop entries, written once per size.
std::string pinnedFile(int count)
{
    std::string dir = (std::filesystem::temp_directory_path() / "tabulo-config-bench").string();
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/pinned-" + std::to_string(count) + ".json";
    if (!std::filesystem::exists(path)) {
        config::Preferences p = config::Default();
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            p.Pinned.push_back({"org.example.App" + n + ".desktop", "应用 " + n,
                                "/usr/share/applications/org.example.App" + n + ".desktop", "auto"});
        }
        // The unnamed stream is flushed and closed at the end of this statement, so the file is
        // complete before Load opens it.
        std::ofstream(path) << config::encode(p, 2);
    }
    return path;
}

void BM_LoadPinned(benchmark::State& state)
{
    const std::string path = pinnedFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto loaded = config::Load(path);
        benchmark::DoNotOptimize(loaded);
        if (!loaded)
            state.SkipWithError(loaded.error().description.c_str());
        else if (loaded->Pinned.size() != static_cast<size_t>(state.range(0)))
            state.SkipWithError("pinned list incomplete");
    }
    state.counters["file_MiB"] = double(std::filesystem::file_size(path)) / (1 << 20);
}
BENCHMARK(BM_LoadPinned)->Arg(1000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string_view(argv[1]) == "--peak") {
        const long before = statusKiB("VmRSS:");
        const auto loaded = config::Load(argv[2]);
        const std::string err = loaded ? "" : loaded.error().description;
        // VmHWM is a high-water mark that does not fall when memory is released, so reading it
        // after the load still gives the peak.
        std::printf("%zu pinned, error \"%s\", resident before %ld KiB, peak %ld KiB\n",
                    loaded ? loaded->Pinned.size() : 0, err.c_str(), before, statusKiB("VmHWM:"));
        return loaded ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
