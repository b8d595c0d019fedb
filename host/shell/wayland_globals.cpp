// Reads the compositor's global list once before Qt starts, and hangs up.
#include "host/shell/wayland_globals.h"

#include <wayland-client.h>

namespace host {
namespace {

void announced(void* data, wl_registry*, uint32_t, const char* interface, uint32_t)
{
    // `data` is the `names` vector of compositorGlobals; the text is copied because it lasts only
    // for this callback.
    static_cast<std::vector<std::string>*>(data)->emplace_back(interface);
}

// Empty but required: libwayland aborts on an event whose listener entry is null.
void removed(void*, wl_registry*, uint32_t) { }

const wl_registry_listener listener {announced, removed};

} // namespace

std::vector<std::string> compositorGlobals()
{
    std::vector<std::string> names;
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return names;
    if (wl_registry* registry = wl_display_get_registry(display)) {
        wl_registry_add_listener(registry, &listener, &names);
        // Blocks until the compositor has sent its globals, filling `names` through announced; a
        // failure discards a partial list.
        if (wl_display_roundtrip(display) < 0)
            names.clear();
        // The registry proxy belongs to the connection, so it goes first.
        wl_registry_destroy(registry);
    }
    wl_display_disconnect(display);
    return names;
}

} // namespace host
