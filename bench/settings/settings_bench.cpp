// Times the settings window's work per payload and per keystroke, offscreen.
#include <memory>

#include <QApplication>

#include <benchmark/benchmark.h>

#include "native/settings/settings_controller.h"
#include "native/settings/settings_model.h"

using nlohmann::json;

namespace {

json payload(int pinnedCount, int installedCount)
{
    json pinned = json::array();
    json installed = json::array();
    for (int i = 0; i < installedCount; ++i) {
        const std::string id = "org.example.App" + std::to_string(i) + ".desktop";
        json app = {{"id", id},
                    {"name", "应用 Example " + std::to_string(i)},
                    {"path", "/usr/share/applications/" + id},
                    {"policy", "auto"}};
        if (i < pinnedCount)
            pinned.push_back(app);
        installed.push_back(app);
    }
    return {
        {"preferences", {{"pinned", pinned}, {"maxIcons", 6}, {"showRunning", true}}},
        {"state",
         {{"trusted", true}, {"visible", json::array()}, {"hidden", json::array()}, {"detections", json::object()}}},
        {"installed", installed},
        {"login", false}};
}

// The model alone, as while the window has never been shown.
void modelUpdate(benchmark::State& state)
{
    tabulo::SettingsModel model;
    const json p = payload(10, static_cast<int>(state.range(0)));
    for (auto _ : state)
        model.update(p);
}
BENCHMARK(modelUpdate)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The periodic payload while the window shows the pinned page and nothing changed.
void unchangedPayloadWhileVisible(benchmark::State& state)
{
    tabulo::SettingsController settings;
    const json p = payload(static_cast<int>(state.range(0)), 1000);
    settings.update(p);
    settings.show();
    for (auto _ : state)
        settings.update(p);
}
BENCHMARK(unchangedPayloadWhileVisible)->Arg(10)->Unit(benchmark::kMicrosecond);

// A new installed list arriving on the add page: every row is built.
void installedListArrives(benchmark::State& state)
{
    tabulo::SettingsController settings;
    settings.setTab("add");
    settings.show();
    const json full = payload(10, static_cast<int>(state.range(0)));
    json empty = full;
    empty["installed"] = json::array();
    for (auto _ : state) {
        settings.update(full);
        state.PauseTiming();
        settings.update(empty);
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(installedListArrives)->Arg(1000)->Unit(benchmark::kMillisecond);

// The first list a fresh window on the add page receives, widgets and all.
void firstBuildOfTheList(benchmark::State& state)
{
    const json full = payload(10, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto settings = std::make_unique<tabulo::SettingsController>();
        settings->setTab("add");
        settings->show();
        QApplication::processEvents();
        state.ResumeTiming();
        settings->update(full);
        state.PauseTiming();
        settings.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(firstBuildOfTheList)->Arg(1000)->Unit(benchmark::kMillisecond);

// One keystroke in the search field over the installed list.
void keystroke(benchmark::State& state)
{
    tabulo::SettingsController settings;
    settings.setTab("add");
    settings.update(payload(10, static_cast<int>(state.range(0))));
    settings.show();
    bool narrow = false;
    for (auto _ : state) {
        settings.model().setQuery(narrow ? "Example 12" : "Example 1");
        narrow = !narrow;
    }
}
BENCHMARK(keystroke)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
