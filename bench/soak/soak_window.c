/* One process, one window, for the soak: it opens, renames itself, may change its class, and
 * closes by ending.
 * Usage: soak_window CLASS LIFETIME_MS [RENAME_MS] [NEW_CLASS]
 * Maps a normal window with WM_CLASS CLASS, _NET_WM_PID and a title; every RENAME_MS (0: never)
 * the title changes; halfway through its life the class becomes NEW_CLASS when one is given.
 * LIFETIME_MS 0 keeps it until killed. */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

/* Passing 0 for only_if_exists makes the server create a name it does not know yet. Each call
   waits for a reply, and a failed one yields XCB_ATOM_NONE. */
static xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), NULL);
    xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    free(r);
    return a;
}

static void set_class(xcb_connection_t* c, xcb_window_t w, const char* class_name)
{
    char value[256];
    /* The %c writes a NUL between the two copies and snprintf counts it: for "mail" n is 9, and n
       + 1 sends 10 bytes, including the closing NUL. */
    const int n = snprintf(value, sizeof value, "%s%c%s", class_name, 0, class_name);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, (uint32_t)n + 1, value);
}

static long long now_ms(void)
{
    /* The monotonic clock keeps lifetimes and rename times unaffected by changes to the system
       time. */
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: soak_window CLASS LIFETIME_MS [RENAME_MS] [NEW_CLASS]\n");
        return 2;
    }
    const char* class_name = argv[1];
    const long long lifetime = atoll(argv[2]);
    const long long rename = argc > 3 ? atoll(argv[3]) : 0;
    const char* new_class = argc > 4 ? argv[4] : NULL;
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t pid = atom(c, "_NET_WM_PID"), name = atom(c, "_NET_WM_NAME"), utf8 = atom(c, "UTF8_STRING");
    const uint32_t me = (uint32_t)getpid();
    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t values[] = {s->white_pixel};
    /* The position comes from the process id, so that many instances spread out: id 12345 lands at
       x 345, y 445. */
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, s->root, (int16_t)(me % 800), (int16_t)(100 + me % 500), 240, 160, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual, XCB_CW_BACK_PIXEL, values);
    set_class(c, w, class_name);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, pid, XCB_ATOM_CARDINAL, 32, 1, &me);
    char text[64];
    snprintf(text, sizeof text, "soak %u", me);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, name, utf8, 8, (uint32_t)strlen(text), text);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, (uint32_t)strlen(text),
                        text);
    /* Mapped only after class, process id and title are set, so whoever reacts to the map finds
       them in place. */
    xcb_map_window(c, w);
    xcb_flush(c);

    const long long start = now_ms();
    int renames = 0, reclassed = 0;
    for (;;) {
        const long long t = now_ms() - start;
        if (lifetime > 0 && t >= lifetime)
            break;
        /* Happens once, guarded by reclassed; with lifetime 0 there is no halfway point and the
           class stays. */
        if (new_class && !reclassed && lifetime > 0 && t >= lifetime / 2) {
            set_class(c, w, new_class);
            reclassed = 1;
        }
        /* Due times count from the start, so lateness does not add up: with 500 ms, a second
           rename done at 1015 still leaves the third due at 1500. A late loop catches up by one
           rename per pass. */
        if (rename > 0 && t >= (renames + 1) * rename) {
            snprintf(text, sizeof text, "soak %u · %d", me, ++renames);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, name, utf8, 8, (uint32_t)strlen(text), text);
        }
        xcb_flush(c);
        /* Ends the process when the display goes away, which a lifetime of 0 would otherwise
           outlast. */
        if (xcb_connection_has_error(c))
            break;
        /* Takes at most one event per pass and discards it; free accepts the null returned when
           none is waiting. */
        free(xcb_poll_for_event(c));
        /* The pause sets the resolution: each deadline above is noticed roughly 20 ms late at
           worst. */
        usleep(20000);
    }
    xcb_disconnect(c);
    return 0;
}
