/* Measures how long a program's main loop takes to answer: sends _NET_WM_PING to one of its
 * windows every INTERVAL ms for SECONDS and times each answer, which the toolkit sends from its
 * main thread. Prints the count, the longest answer, the 99th percentile and how many took over
 * 16 ms. Usage: loop_probe WINDOW SECONDS [INTERVAL_MS] */
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <xcb/xcb.h>

// Acts as an ordinary X client next to the measured program: it sends a ping, waits for the
// matching echo on the root window, stores the elapsed time and pauses before the next. Only one
// ping is under way at a time, so a blocked main loop shows as one long sample, and the interval
// counts from an answer, not from the previous send. A lost connection or ten seconds of silence
// ends the run without a summary.
static double nowMs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    // The 0 has the server create an atom it does not know yet, so a null reply means that the
    // request itself failed.
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
    xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    free(r);
    return a;
}

static int compare(const void* a, const void* b)
{
    const double x = *(const double*)a, y = *(const double*)b;
    // Compared, not subtracted: cut down to int, a difference of 0.6 ms would count as equal.
    return x < y ? -1 : x > y;
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: loop_probe WINDOW SECONDS [INTERVAL_MS]\n");
        return 2;
    }
    const xcb_window_t window = (xcb_window_t)strtoul(argv[1], NULL, 0);
    const double seconds = atof(argv[2]);
    const int interval = argc > 3 ? atoi(argv[3]) : 5;
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(NULL, &screenNumber);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "loop_probe: no display\n");
        return 1;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // The iterator starts at screen 0; a display such as :0.1 needs one step to reach its own
    // root.
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&it);
    const xcb_window_t root = it.data->root;
    // The toolkit sends its answer to the root window for clients that listen to its structure.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS"), ping = atom(c, "_NET_WM_PING");

    size_t capacity = 1024, count = 0;
    double* took = malloc(capacity * sizeof *took);
    const double start = nowMs(), end = start + seconds * 1000.0;
    double worstAt = 0, worst = -1;
    uint32_t serial = 1;
    while (nowMs() < end) {
        xcb_client_message_event_t message;
        memset(&message, 0, sizeof message);
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols;
        message.data.data32[0] = ping;
        // The echo carries this number back, so answers to pings from other clients, such as the
        // window manager, can be told apart. The first ping carries 2.
        message.data.data32[1] = ++serial;
        message.data.data32[2] = window;
        const double sent = nowMs();
        xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, (const char*)&message);
        xcb_flush(c);
        int answered = 0;
        while (!answered && nowMs() - sent < 10000) {
            xcb_generic_event_t* event;
            // Events that xcb has already read into its queue no longer make the socket readable,
            // so the queue is emptied before poll is called.
            while (!answered && (event = xcb_poll_for_event(c))) {
                // The server sets the top bit on events that come from a send request, as the echo
                // does; the mask removes it.
                if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    const xcb_client_message_event_t* reply = (const xcb_client_message_event_t*)event;
                    answered =
                        reply->window == root && reply->data.data32[0] == ping && reply->data.data32[1] == serial;
                }
                free(event);
            }
            if (xcb_connection_has_error(c)) {
                fprintf(stderr, "loop_probe: display connection lost\n");
                return 1;
            }
            if (!answered) {
                struct pollfd p = {xcb_get_file_descriptor(c), POLLIN, 0};
                // Arriving data ends the wait at once, so the 10 ms limit does not coarsen the
                // samples; it only lets the loop check its deadline.
                poll(&p, 1, 10);
            }
        }
        if (!answered) {
            fprintf(stderr, "loop_probe: no answer within 10 s (is %s a window of a running Qt program?)\n", argv[1]);
            return 1;
        }
        if (count == capacity)
            took = realloc(took, (capacity *= 2) * sizeof *took);
        took[count++] = nowMs() - sent;
        // Noted here because sorting later loses the order in which the samples came.
        if (took[count - 1] > worst) {
            worst = took[count - 1];
            worstAt = sent - start;
        }
        struct timespec pause = {0, interval * 1000000L};
        nanosleep(&pause, NULL);
    }
    qsort(took, count, sizeof *took, compare);
    size_t over = 0;
    for (size_t i = 0; i < count; ++i)
        over += took[i] > 16.0;
    // With 200 samples the 99th percentile is the sorted entry at index 198; with none, zeros are
    // printed.
    printf("pings %zu  longest %.1f ms (at %.1f s)  p99 %.1f ms  over 16 ms %zu\n", count,
           count ? took[count - 1] : 0.0, worstAt / 1000.0, count ? took[(size_t)(count * 0.99)] : 0.0, over);
    free(took);
    xcb_disconnect(c);
    return 0;
}
