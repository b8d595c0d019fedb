// Cost of the poll loop's exchange: an empty `events` through the host's invoke, and tabulo_call alone.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QThread>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "host/bridge.h"

namespace {

host::NativeBridge* bridge = nullptr;

// The whole exchange as the poll loop makes it: encode, route to the main thread (already
// there, so it runs in place as the shell does), call, copy, free, decode.
void BM_InvokeEvents(benchmark::State& state)
{
    for (auto _ : state) {
        auto out = bridge->invoke("events");
        if (!out)
            state.SkipWithError("events failed");
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_InvokeEvents)->Repetitions(10)->ReportAggregatesOnly(true);

void BM_TabuloCallEvents(benchmark::State& state)
{
    static const char request[] = R"({"args":null,"command":"events"})";
    for (auto _ : state) {
        void* response = bridge->call(request);
        benchmark::DoNotOptimize(response);
        bridge->free(response);
    }
}
BENCHMARK(BM_TabuloCallEvents)->Repetitions(10)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    auto loaded = host::loadBridgeAt(TABULO_NATIVE_LIBRARY);
    if (!loaded) {
        std::fprintf(stderr, "%s\n", loaded.error().description.c_str());
        return 1;
    }
    loaded->onMain = [](const std::function<void()>& work) {
        if (QThread::currentThread() != qApp->thread())
            return false;
        work();
        return true;
    };
    bridge = &*loaded;
    if (auto started = bridge->invoke("start"); !started) {
        std::fprintf(stderr, "start failed: %s\n", started.error().description.c_str());
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bridge->invoke("stop");
    return 0;
}
