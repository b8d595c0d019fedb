// Costs of the strip's work on each owner refresh and each scroll step, offscreen.
#include <benchmark/benchmark.h>

#include <QAbstractAnimation>
#include <QApplication>
#include <QImage>

#include "native/strip/strip_view.h"
#include "support/fake_owner.h"

using namespace tabulo;

namespace {

testing::FakeOwner makeOwner()
{
    testing::FakeOwner owner;
    owner.list = testing::entries(20);
    owner.maximum = 12;
    owner.running = {"a", "c", "e", "g"};
    owner.active = "c";
    return owner;
}

// The refresh timer's common case: nothing changed, the signature spares the buttons.
void resizeUnchanged(benchmark::State& state)
{
    auto owner = makeOwner();
    StripView view(owner);
    const StripState pushed = owner.state();
    view.setState(pushed);
    view.resize();
    for (auto _ : state) {
        view.setState(pushed);
        view.resize();
    }
}
BENCHMARK(resizeUnchanged);

// An entry changed: 12 icon buttons and 3 controls are rebuilt.
void resizeRebuild(benchmark::State& state)
{
    auto owner = makeOwner();
    StripView view(owner);
    StripState pushed = owner.state();
    view.setState(pushed);
    int flip = 0;
    for (auto _ : state) {
        pushed.items.back().entry.id = (flip++ % 2) ? "x" : "y";
        view.setState(pushed);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(resizeRebuild);

// One full redraw of 12 icons with dots, chevrons and mark, at 2x.
void paint(benchmark::State& state)
{
    auto owner = makeOwner();
    StripView view(owner);
    owner.push(view);
    QImage image(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    for (auto _ : state) {
        view.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(paint);

// One scroll step: two snapshots, the rebuild and the transition's setup.
// Every icon with a count (argument 0), a progress bar (1) or the attention mark (2), or all three (3):
// what the marks add to a paint.
void paintWithMarks(benchmark::State& state)
{
    auto owner = makeOwner();
    const int64_t marks = state.range(0);
    for (const AppEntry& e : owner.list) {
        owner.badges[e.id] = {marks == 0 || marks == 3 ? std::optional<int64_t>(120) : std::nullopt,
                              marks == 1 || marks == 3 ? std::optional<double>(0.4) : std::nullopt, false};
        if (marks >= 2)
            owner.attention.insert(e.id);
    }
    owner.reduce = true;
    StripView view(owner);
    owner.push(view);
    QImage image(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    for (auto _ : state) {
        view.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(paintWithMarks)->DenseRange(0, 3);

// One launcher-entry update as the bus hands it over: decoded and applied to the table, ids cycling
// through more than the table keeps. A flood costs this per message; the strip draws once per 50 ms.
void launcherUpdate(benchmark::State& state)
{
    LauncherEntries table;
    std::vector<std::string> uris;
    for (int i = 0; i < 300; ++i)
        uris.push_back("application://app" + std::to_string(i) + ".desktop");
    int64_t n = 0;
    for (auto _ : state) {
        const std::vector<LauncherProperty> properties = {
            {"count", n}, {"count-visible", true}, {"progress", 0.5}, {"urgent", false}};
        const auto update = decodeLauncherUpdate(uris[static_cast<size_t>(n % 300)], properties);
        benchmark::DoNotOptimize(table.apply(":1.42", *update));
        ++n;
    }
}
BENCHMARK(launcherUpdate);

void scrollStep(benchmark::State& state)
{
    auto owner = makeOwner();
    StripView view(owner);
    owner.push(view);
    int64_t step = 1;
    for (auto _ : state) {
        if (view.offset() + step < 0 || view.offset() + step > 8)
            step = -step;
        view.scrollBy(step);
        if (auto* animation = view.scrollAnimation())
            animation->setCurrentTime(animation->totalDuration());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(scrollStep);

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
