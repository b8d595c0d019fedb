// Preloaded into the program under test: logs the time and size of every shared-memory image read,
// so a benchmark can count window captures without touching the program.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <xcb/shm.h>

xcb_shm_get_image_cookie_t xcb_shm_get_image(xcb_connection_t* c, xcb_drawable_t drawable, int16_t x, int16_t y,
                                             uint16_t width, uint16_t height, uint32_t planes, uint8_t format,
                                             xcb_shm_seg_t segment, uint32_t offset)
{
    static __typeof__(&xcb_shm_get_image) real;
    if (!real)
        real = (__typeof__(&xcb_shm_get_image))dlsym(RTLD_NEXT, "xcb_shm_get_image");
    if (!real) {
        // The program's library is loaded locally, and with it libxcb-shm: not in the global scope.
        void* shm = dlopen("libxcb-shm.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (shm)
            real = (__typeof__(&xcb_shm_get_image))dlsym(shm, "xcb_shm_get_image");
    }
    if (!real)
        abort();
    const char* path = getenv("CAPTURE_LOG");
    if (path) {
        FILE* log = fopen(path, "a");
        if (log) {
            struct timespec now;
            clock_gettime(CLOCK_REALTIME, &now);
            fprintf(log, "%ld.%09ld %u %u\n", (long)now.tv_sec, now.tv_nsec, width, height);
            fclose(log);
        }
    }
    return real(c, drawable, x, y, width, height, planes, format, segment, offset);
}
