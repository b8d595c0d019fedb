// Times installedApps over generated folders, the kept list's answer, and the Dock restart on the calling thread.
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

#include <benchmark/benchmark.h>

#include "native/dock/app_locator.h"
#include "native/dock/applications.h"
#include "native/dock/dock.h"
#include "native/dock/dock_restarter.h"
#include "native/platform/folder_watch.h"

// Builds trees of desktop entries and application bundles on first use, then measures how long it
// takes to list them, either from the folders or from an index made before the timing starts. Each
// listing is compared with the number of entries generated, so one that loses or merges entries is
// reported as an error and not as a fast time. The restart cases use no fake: they act on the
// processes of the machine they run on.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using tabulo::dock::AppLocator;

// Finds nothing for any id, so the locator cannot add an application from outside the generated
// root.
class NoLocator final : public AppLocator {
public:
    std::optional<std::string> locate(const std::string&) override { return std::nullopt; }
};

// A scratch folder removed when the program ends.
struct Scratch {
    Scratch()
    {
        // mkdtemp writes the final name over the six X characters in place, so it needs a writable
        // string, and path is taken only afterwards.
        std::string pattern = (fs::temp_directory_path() / "tabulo-dock-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        path = pattern;
    }
    ~Scratch() { fs::remove_all(path); }
    fs::path path;
};

Scratch& scratch()
{
    // Created at the first call, so a run filtered to the restart cases makes no folder; the
    // destructor removes it at normal program exit.
    static Scratch dir;
    return dir;
}

// Spread over a few subfolders, as distributions do (kde/, wine/ …).
std::string desktopRoot(int count)
{
    fs::path root = scratch().path / ("desktop-" + std::to_string(count)) / "applications";
    // The library may call a benchmark function several times while it settles the iteration
    // count; the tree is built by the first call and reused by the rest.
    if (fs::exists(root))
        return root.string();
    for (int i = 0; i < count; ++i) {
        // One entry in ten goes into a subfolder: app30 lands in group2 (30 % 7), app31 directly
        // in the root.
        fs::path dir = i % 10 == 0 ? root / ("group" + std::to_string(i % 7)) : root;
        fs::create_directories(dir);
        // Names count down while file numbers count up: of 2000 entries, app0 is "Application
        // 2000", so the order of creation is not the order of names.
        std::ofstream(dir / ("app" + std::to_string(i) + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=Application " << (count - i) << "\nName[de]=Anwendung " << i
            << "\nComment=Generated entry\nExec=true %U\nIcon=app" << i << "\nCategories=Utility;\n";
    }
    return root.string();
}

std::string bundleRoot(int count)
{
    fs::path root = scratch().path / ("bundles-" + std::to_string(count)) / "Applications";
    if (fs::exists(root))
        return root.string();
    for (int i = 0; i < count; ++i) {
        // Appending the empty string adds no folder level, so App 20 lies in Utilities and App 21
        // directly in the root.
        fs::path contents =
            root / (i % 10 == 0 ? "Utilities" : "") / ("App " + std::to_string(i) + ".app") / "Contents";
        fs::create_directories(contents / "MacOS");
        fs::create_directories(contents / "Resources");
        std::ofstream(contents / "Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
               "\t<key>CFBundleIdentifier</key>\n\t<string>com.example.app"
            << i << "</string>\n\t<key>CFBundleName</key>\n\t<string>App " << i
            << "</string>\n\t<key>CFBundleShortVersionString</key>\n\t<string>1.0</string>\n</dict>\n</plist>\n";
    }
    return root.string();
}

void InstalledDesktopEntries(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::string root = desktopRoot(count);
    NoLocator locator;
    for (auto _ : state) {
        auto apps = tabulo::dock::installedApps({root}, locator);
        if (static_cast<int>(apps.size()) != count)
            state.SkipWithError("wrong number of applications");
        benchmark::DoNotOptimize(apps);
    }
    state.counters["entries"] = count;
}

void InstalledBundles(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::string root = bundleRoot(count);
    NoLocator locator;
    for (auto _ : state) {
        auto apps = tabulo::dock::installedApps({root}, locator);
        if (static_cast<int>(apps.size()) != count)
            state.SkipWithError("wrong number of applications");
        benchmark::DoNotOptimize(apps);
    }
    state.counters["entries"] = count;
}

// The `installed` command's work on the main thread: the list made from the catalog's reading
// (the folders are read on the worker).
void InstalledAnswerFromCatalog(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::string root = desktopRoot(count);
    // Read once, outside the timed loop; the parts are then moved into one constant index that all
    // iterations share.
    tabulo::AppCatalog::Reading reading = tabulo::dock::readApplications({root});
    const auto index = std::make_shared<const tabulo::AppIndex>(std::move(reading.entries), std::move(reading.bundles),
                                                                1, std::move(reading.installed));
    for (auto _ : state) {
        auto apps = tabulo::dock::installedApps(index);
        if (static_cast<int>(apps.size()) != count)
            state.SkipWithError("wrong number of applications");
        benchmark::DoNotOptimize(apps);
    }
    state.counters["entries"] = count;
}

// The restart as it was: "/usr/bin/killall Dock" spawned and waited for.
void DockRestartKillall(benchmark::State& state)
{
    for (auto _ : state) {
        // The child's output goes to /dev/null so that a complaint from killall, as when no Dock
        // runs, does not mix with the results.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        char arg0[] = "killall";
        char arg1[] = "Dock";
        char* argv[] = {arg0, arg1, nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, "/usr/bin/killall", &actions, nullptr, argv, environ) != 0)
            state.SkipWithError("killall cannot start");
        posix_spawn_file_actions_destroy(&actions);
        // Waiting puts the child's whole life into the measured time and leaves no zombie behind.
        // A non-zero exit of killall is not counted as an error.
        int status = 0;
        ::waitpid(pid, &status, 0);
        benchmark::DoNotOptimize(status);
    }
}

// The restart now: the process table read and SIGTERM sent in-process.
void DockRestartInProcess(benchmark::State& state)
{
    tabulo::dock::SignalRestarter restarter;
    for (auto _ : state) {
        auto status = restarter.restart();
        benchmark::DoNotOptimize(status);
    }
}

BENCHMARK(InstalledDesktopEntries)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(InstalledAnswerFromCatalog)->Arg(2000)->Unit(benchmark::kMillisecond);
// Killall's work happens in another process, which this thread's CPU time does not include, so
// wall time is used, and for the in-process restart too, to keep the two comparable.
BENCHMARK(DockRestartKillall)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DockRestartInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(InstalledBundles)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
