/* Starts a program and prints the milliseconds from its exec to the first top-level window of it being mapped. */
/* Usage: map_watch HEIGHT TIMEOUT_S PROGRAM [ARGS...]
 * HEIGHT 0 takes any top-level window; otherwise only one of that height counts. The watch is set
 * up on the root before the program starts, so no map can be missed. The program is sent
 * SIGTERM afterwards and reaped. Exit status 1 when no window was mapped in time or the program
 * ended first. */
#define _GNU_SOURCE
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

static double nowMs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static void finish(pid_t child)
{
    kill(child, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(child, NULL, WNOHANG) == child)
            return;
        usleep(50000);
    }
    kill(child, SIGKILL);
    waitpid(child, NULL, 0);
}

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: %s HEIGHT TIMEOUT_S PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    const int height = atoi(argv[1]);
    const double timeoutMs = atof(argv[2]) * 1e3;
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "map_watch: no display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_void_cookie_t selected = xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_generic_error_t* error = xcb_request_check(c, selected);
    if (error) {
        fprintf(stderr, "map_watch: cannot watch the root window\n");
        return 2;
    }

    const double start = nowMs();
    const pid_t child = fork();
    if (child < 0) {
        perror("fork");
        return 2;
    }
    if (child == 0) {
        close(xcb_get_file_descriptor(c));
        /* Standard output carries only the figure. */
        dup2(STDERR_FILENO, STDOUT_FILENO);
        execvp(argv[3], argv + 3);
        perror("execvp");
        _exit(127);
    }

    for (;;) {
        xcb_generic_event_t* event;
        while ((event = xcb_poll_for_event(c))) {
            if ((event->response_type & ~0x80) == XCB_MAP_NOTIFY) {
                const xcb_map_notify_event_t* map = (const xcb_map_notify_event_t*)event;
                const double seen = nowMs();
                int matches = map->event == root;
                if (matches && height > 0) {
                    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, map->window), NULL);
                    matches = g && g->height == height;
                    free(g);
                }
                if (matches) {
                    printf("%.1f\n", seen - start);
                    fflush(stdout);
                    free(event);
                    finish(child);
                    xcb_disconnect(c);
                    return 0;
                }
            }
            free(event);
        }
        if (xcb_connection_has_error(c)) {
            fprintf(stderr, "map_watch: display connection lost\n");
            break;
        }
        if (waitpid(child, NULL, WNOHANG) == child) {
            fprintf(stderr, "map_watch: %s ended before mapping a window\n", argv[3]);
            xcb_disconnect(c);
            return 1;
        }
        const double left = timeoutMs - (nowMs() - start);
        if (left <= 0) {
            fprintf(stderr, "map_watch: no window of %s mapped within %s s\n", argv[3], argv[2]);
            break;
        }
        struct pollfd p = {xcb_get_file_descriptor(c), POLLIN, 0};
        if (poll(&p, 1, left < 100 ? (int)left + 1 : 100) < 0 && errno != EINTR)
            break;
    }
    finish(child);
    xcb_disconnect(c);
    return 1;
}
