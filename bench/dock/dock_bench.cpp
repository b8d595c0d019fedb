// Times installedApps over generated desktop-entry folders and application-bundle folders.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "native/dock/app_locator.h"
#include "native/dock/dock.h"

namespace {

namespace fs = std::filesystem;
using tabulo::dock::AppLocator;

class NoLocator final : public AppLocator {
public:
    std::optional<std::string> locate(const std::string&) override { return std::nullopt; }
};

// A scratch folder removed when the program ends.
struct Scratch {
    Scratch()
    {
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
    static Scratch dir;
    return dir;
}

// Spread over a few subfolders, as distributions do (kde/, wine/ …).
std::string desktopRoot(int count)
{
    fs::path root = scratch().path / ("desktop-" + std::to_string(count)) / "applications";
    if (fs::exists(root))
        return root.string();
    for (int i = 0; i < count; ++i) {
        fs::path dir = i % 10 == 0 ? root / ("group" + std::to_string(i % 7)) : root;
        fs::create_directories(dir);
        std::ofstream(dir / ("app" + std::to_string(i) + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=Application " << (count - i)
            << "\nName[de]=Anwendung " << i << "\nComment=Generated entry\nExec=true %U\nIcon=app" << i
            << "\nCategories=Utility;\n";
    }
    return root.string();
}

std::string bundleRoot(int count)
{
    fs::path root = scratch().path / ("bundles-" + std::to_string(count)) / "Applications";
    if (fs::exists(root))
        return root.string();
    for (int i = 0; i < count; ++i) {
        fs::path contents = root / (i % 10 == 0 ? "Utilities" : "") / ("App " + std::to_string(i) + ".app") / "Contents";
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

BENCHMARK(InstalledDesktopEntries)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(InstalledBundles)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
