// The compositor's globals, read once on a connection of their own.
#include "native/platform/window_images.h"

#include <algorithm>

#include <wayland-client.h>

namespace tabulo {

// Returns one sorted "interface version" entry per global, such as "wl_output 4", and an empty
// list when no compositor answers.
std::vector<std::string> waylandGlobals(const char* display)
{
    std::vector<std::string> globals;
    wl_display* connection = wl_display_connect(display);
    if (!connection)
        return globals;
    // Static because libwayland keeps its address; the lambdas capture nothing, so they convert to
    // plain function pointers.
    static const wl_registry_listener listener = {
        .global =
            [](void* data, wl_registry*, uint32_t, const char* interface, uint32_t version) {
                static_cast<std::vector<std::string>*>(data)->push_back(std::string(interface) + " "
                                                                        + std::to_string(version));
            },
        .global_remove = [](void*, wl_registry*, uint32_t) {},
    };
    wl_registry* registry = wl_display_get_registry(connection);
    wl_registry_add_listener(registry, &listener, &globals);
    // One roundtrip is enough: the compositor announces its globals before it answers the sync
    // behind it.
    wl_display_roundtrip(connection);
    wl_registry_destroy(registry);
    wl_display_disconnect(connection);
    std::sort(globals.begin(), globals.end());
    return globals;
}

WindowImageOffer windowImageOffer(const std::vector<std::string>& globals, bool kwinScreenShot)
{
    const auto offers = [&](const std::string& interface) {
        // The added space ends the name, so "foo_v1" matches "foo_v1 2" but not "foo_v10 1".
        return std::any_of(globals.begin(), globals.end(),
                           [&](const std::string& g) { return g.starts_with(interface + " "); });
    };
    // A copy of one window needs both the capture manager and a source made from a toplevel.
    if (offers("ext_image_copy_capture_manager_v1") && offers("ext_foreign_toplevel_image_capture_source_manager_v1"))
        return WindowImageOffer::imageCopyCapture;
    // Reached only when one or both of the two managers are absent, so the capture protocol wins
    // where both ways exist.
    if (kwinScreenShot)
        return WindowImageOffer::kwinScreenShot;
    return WindowImageOffer::none;
}

} // namespace tabulo
