/* Opens many titled top-level windows for the window-count benchmarks, and can rename one of them. */
/* Usage: window_farm COUNT [RENAMES_PER_SECOND]
 * Maps COUNT normal windows with WM_CLASS "farm"/"Farm", _NET_WM_PID and a title each, then
 * sleeps; with RENAMES_PER_SECOND > 0 the first window changes its _NET_WM_NAME that often.
 * FARM_CLASS=name gives the class "name"/"Name" instead (one application per farm process);
 * FARM_NO_PID=1 leaves _NET_WM_PID out and sets WM_COMMAND and WM_CLIENT_MACHINE, as xlogo does.
 * Prints "ready" once every window is mapped; runs until killed. */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

static xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), NULL);
    xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    free(r);
    return a;
}

static void title(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name, xcb_atom_t utf8, const char* text)
{
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, name, utf8, 8, strlen(text), text);
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: window_farm COUNT [RENAMES_PER_SECOND]\n");
        return 2;
    }
    const int count = atoi(argv[1]);
    const double rate = argc > 2 ? atof(argv[2]) : 0;
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t pid = atom(c, "_NET_WM_PID"), name = atom(c, "_NET_WM_NAME"), utf8 = atom(c, "UTF8_STRING");
    const uint32_t me = (uint32_t)getpid();
    const char* named = getenv("FARM_CLASS");
    char wmClass[128];
    int classLength = 9;
    memcpy(wmClass, "farm\0Farm", 10);
    if (named && *named && strlen(named) < 60) {
        const int n = (int)strlen(named);
        memcpy(wmClass, named, n + 1);
        memcpy(wmClass + n + 1, named, n + 1);
        wmClass[n + 1] = (char)(wmClass[n + 1] >= 'a' && wmClass[n + 1] <= 'z' ? wmClass[n + 1] - 32 : wmClass[n + 1]);
        classLength = 2 * n + 1;
    }
    const int withPid = !(getenv("FARM_NO_PID") && *getenv("FARM_NO_PID") == '1');
    char command[4096];
    int commandLength = 0;
    for (int a = 0; a < argc && commandLength + (int)strlen(argv[a]) + 1 < (int)sizeof command; ++a) {
        strcpy(command + commandLength, argv[a]);
        commandLength += (int)strlen(argv[a]) + 1;
    }
    char host[256] = {0};
    gethostname(host, sizeof host - 1);
    xcb_window_t first = 0;
    for (int i = 0; i < count; ++i) {
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, s->root, (i * 7) % 1000, (i * 5) % 600, 200, 150, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, NULL);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, classLength, wmClass);
        if (withPid) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, pid, XCB_ATOM_CARDINAL, 32, 1, &me);
        } else {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_COMMAND, XCB_ATOM_STRING, 8, commandLength,
                                command);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8,
                                strlen(host), host);
        }
        char text[64];
        snprintf(text, sizeof text, "farm window %d", i);
        title(c, w, name, utf8, text);
        xcb_map_window(c, w);
        if (!first)
            first = w;
    }
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL));
    printf("ready\n");
    fflush(stdout);
    for (long n = 0;; ++n) {
        if (rate <= 0) {
            pause();
            continue;
        }
        const long ns = (long)(1e9 / rate);
        struct timespec t = {ns / 1000000000L, ns % 1000000000L};
        nanosleep(&t, NULL);
        char text[64];
        snprintf(text, sizeof text, "farm window 0 (%ld)", n);
        title(c, first, name, utf8, text);
        xcb_flush(c);
    }
}
