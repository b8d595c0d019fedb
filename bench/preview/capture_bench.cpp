// Capturing one 1440x900 window (covered by another) with the X11 window server; run under Xvfb.
#include <cstdlib>
#include <vector>

#include <xcb/xcb.h>

#include <benchmark/benchmark.h>

#include "native/platform/window_server.h"

namespace {

// A mapped window of the given size with a drawn pattern, on a connection of its own.
struct TestWindow {
    xcb_connection_t* c = nullptr;
    xcb_window_t id = 0;

    TestWindow(int width, int height, int x, uint32_t colour)
    {
        c = xcb_connect(nullptr, nullptr);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        id = xcb_generate_id(c);
        const uint32_t values[] = {colour};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, id, screen->root, int16_t(x), 0, uint16_t(width), uint16_t(height),
                          0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
        xcb_map_window(c, id);
        xcb_aux_sync();
    }
    void xcb_aux_sync() { free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
    ~TestWindow() { xcb_disconnect(c); }
};

// One window server and one pair of windows for the whole run, as in the program.
struct Scene {
    TestWindow window {1440, 900, 0, 0x3366cc};
    TestWindow cover {800, 600, 100, 0xcc3333}; // over part of it: the capture must still see its own pixels
    std::unique_ptr<tabulo::WindowServer> server = tabulo::makeX11WindowServer();
};

Scene& scene()
{
    static Scene* s = new Scene;
    return *s;
}

void Capture(benchmark::State& state)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    TestWindow& window = scene().window;
    tabulo::WindowServer* server = scene().server.get();
    if (!server) {
        state.SkipWithError("no X display");
        return;
    }
    for (auto _ : state) {
        tabulo::WindowCapture shot =
            server->capture(window.id, [&](double, double) { return std::pair<int, int>(width, height); });
        if (shot.error) {
            state.SkipWithError(shot.error->message.c_str());
            break;
        }
        benchmark::DoNotOptimize(shot.image.constBits());
    }
    tabulo::WindowCapture shot =
        server->capture(window.id, [&](double, double) { return std::pair<int, int>(width, height); });
    // The covered corner shows the window's own blue, not the red cover.
    state.counters["ownPixel"] =
        !shot.error && shot.image.pixel(shot.image.width() / 4, shot.image.height() / 4) == 0xff3366cc;
}
BENCHMARK(Capture)->Args({1440, 900})->Args({720, 450})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
