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
