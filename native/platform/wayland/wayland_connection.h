// The library's own connection to the Wayland compositor: globals, outputs, the seat, dispatched from Qt's loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct wl_compositor;
struct wl_display;
struct wl_interface;
struct wl_output;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct xdg_wm_base;
struct zwlr_layer_shell_v1;

#include <QPointer>
#include <QSocketNotifier>

namespace tabulo::wayland {

class WaylandInput;

struct Global {
    uint32_t name = 0;
    std::string interface;
    uint32_t version = 0;
};

// One wl_output as the compositor describes it, in logical (layout) pixels.
struct Output {
    uint32_t global = 0;
    wl_output* output = nullptr;
    std::string connector; // "HEADLESS-1", "DP-2": how Qt names the screen too
    int32_t x = 0, y = 0;
    int32_t pixelWidth = 0, pixelHeight = 0;
    int32_t scale = 1;
    bool described = false; // the first "done" arrived

    int32_t width() const { return scale > 0 ? pixelWidth / scale : pixelWidth; }
    int32_t height() const { return scale > 0 ? pixelHeight / scale : pixelHeight; }
};

class WaylandConnection {
public:
    // The process's one connection, made on first use; null when no compositor answers.
    static std::shared_ptr<WaylandConnection> shared();
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    wl_display* display() const { return display_; }
    const std::vector<Global>& globals() const { return globals_; }
    std::vector<std::string> interfaceNames() const;
    // Binds the first global of `interface`, at most at `version`; null when it is not offered.
    void* bind(const wl_interface* interface, uint32_t version) const;
    uint32_t versionOf(const std::string& interface) const;

    wl_compositor* compositor() const { return compositor_; }
    wl_shm* shm() const { return shm_; }
    wl_seat* seat() const { return seat_; }
    xdg_wm_base* wmBase() const { return wmBase_; }
    zwlr_layer_shell_v1* layerShell() const { return layerShell_; }
    const std::vector<std::unique_ptr<Output>>& outputs() const { return outputs_; }
    const Output* outputNamed(const std::string& connector) const;

    // Runs after outputs came, went or changed (their "done"), on the main thread.
    int addOutputsObserver(std::function<void()> changed);
    void removeOutputsObserver(int id);
    // Globals announced or withdrawn after start, for realisations that bind their own.
    int addGlobalsObserver(std::function<void(const Global&, bool added)> changed);
    void removeGlobalsObserver(int id);

    // Sends what is queued; every request batch ends with it, and the loop flushes before it sleeps.
    void flush();
    // Waits for the compositor to handle everything sent so far.
    bool roundtrip();
    bool broken() const { return broken_; }
    WaylandInput& input() const { return *input_; }

    // Wire callbacks; not for callers.
    void announced(uint32_t name, const char* interface, uint32_t version);
    void withdrawn(uint32_t name);
    void outputDescribed();

private:
    WaylandConnection() = default;
    bool connect();
    void dispatch();
    void notifyOutputs();

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    wl_seat* seat_ = nullptr;
    xdg_wm_base* wmBase_ = nullptr;
    zwlr_layer_shell_v1* layerShell_ = nullptr;
    std::vector<Global> globals_;
    std::vector<std::unique_ptr<Output>> outputs_;
    // Owned by the application object, which may go first at exit.
    QPointer<QSocketNotifier> notifier_;
    // Destroyed before the display is disconnected.
    std::unique_ptr<WaylandInput> input_;
    std::vector<std::pair<int, std::function<void()>>> outputObservers_;
    std::vector<std::pair<int, std::function<void(const Global&, bool)>>> globalObservers_;
    int nextObserver_ = 1;
    bool started_ = false;
    bool broken_ = false;
};

} // namespace tabulo::wayland
