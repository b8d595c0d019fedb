// A pointer and a keyboard for a headless sway, which has neither: while they live, the seat has
// them, so sway's own `seat … cursor` commands reach clients. Reads commands from standard input:
// "wheel N" (notches, positive down) and "key CODE" (a Linux key code, pressed and released);
// it ends at the end of its input.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

// Connects to the compositor, creates a virtual pointer and, where possible, a virtual keyboard,
// then turns lines of standard input into input events. The registry callback fills these three
// globals during the first round trip in main, so nothing may use them earlier. A missing pointer
// manager ends the program, while a missing keyboard only disables the key command. Round trips
// separate the stages, so "ready" and each later read follow the compositor's handling of what was
// sent before.
zwlr_virtual_pointer_manager_v1* manager = nullptr;
zwp_virtual_keyboard_manager_v1* keyboards = nullptr;
wl_seat* seat = nullptr;

void global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    // Runs once per advertised global and binds the ones needed at version 1. With several seats
    // the first one announced is kept.
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat)
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}

// Does nothing, but libwayland aborts on an event whose listener entry is null.
void removed(void*, wl_registry*, uint32_t) { }

const wl_registry_listener listener {global, removed};

// The compositor compiles it from its own keyboard data.
const char keymap[] = "xkb_keymap { xkb_keycodes { include \"evdev\" }; xkb_types { include \"complete\" }; "
                      "xkb_compat { include \"complete\" }; xkb_symbols { include \"pc+us\" }; };";

zwp_virtual_keyboard_v1* makeKeyboard()
{
    if (!keyboards || !seat)
        return nullptr;
    zwp_virtual_keyboard_v1* keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboards, seat);
    const int fd = memfd_create("keymap", MFD_CLOEXEC);
    // The size counts the terminating NUL, and the same size is announced with the keymap below.
    if (fd < 0 || write(fd, keymap, sizeof keymap) != static_cast<ssize_t>(sizeof keymap))
        return nullptr;
    zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, sizeof keymap);
    // libwayland duplicates the descriptor when it queues the request, so this copy can be closed
    // at once.
    close(fd);
    return keyboard;
}

// Milliseconds on the monotonic clock: 12 s and 345678901 ns give 12345. The cast wraps after
// about 49.7 days.
uint32_t now()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint32_t>(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

} // namespace

int main()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "no compositor\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, nullptr);
    wl_display_roundtrip(display);
    if (!manager) {
        std::fprintf(stderr, "no virtual pointers here\n");
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
    zwp_virtual_keyboard_v1* keyboard = makeKeyboard();
    wl_display_roundtrip(display);
    std::puts("ready");
    std::fflush(stdout);
    char line[128];
    while (std::fgets(line, sizeof line, stdin)) {
        int steps = 0;
        unsigned code = 0;
        // Without a keyboard, "key 30" falls through to the wheel pattern, fails to match it and
        // is ignored.
        if (std::sscanf(line, "key %u", &code) == 1 && keyboard) {
            zwp_virtual_keyboard_v1_key(keyboard, now(), code, WL_KEYBOARD_KEY_STATE_PRESSED);
            zwp_virtual_keyboard_v1_key(keyboard, now(), code, WL_KEYBOARD_KEY_STATE_RELEASED);
        } else if (std::sscanf(line, "wheel %d", &steps) == 1) {
            // Each notch counts as 15 axis units: "wheel 2" sends a distance of 30 with 2 steps,
            // "wheel -1" sends -15 with -1.
            zwlr_virtual_pointer_v1_axis_discrete(pointer, now(), WL_POINTER_AXIS_VERTICAL_SCROLL,
                                                  wl_fixed_from_int(15 * steps), steps);
            // The frame closes the group of pointer events, so the scroll is handled as one
            // complete action.
            zwlr_virtual_pointer_v1_frame(pointer);
        }
        // Requests sit in a client-side buffer; this sends them and waits until they are
        // processed, before fgets blocks again.
        wl_display_roundtrip(display);
    }
    if (keyboard)
        zwp_virtual_keyboard_v1_destroy(keyboard);
    zwlr_virtual_pointer_v1_destroy(pointer);
    // Disconnecting does not flush, so this delivers the destroy requests first.
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
