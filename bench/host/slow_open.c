/* A slow disk for one file, preloaded into a program: every open of a path ending in
 * $SLOW_OPEN_SUFFIX first sleeps $SLOW_OPEN_MS milliseconds (default 200), as a hung network or
 * FUSE mount would hold it. Usage: LD_PRELOAD=slow_open.so SLOW_OPEN_SUFFIX=name PROGRAM */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static void maybeSleep(const char* path)
{
    const char* suffix = getenv("SLOW_OPEN_SUFFIX");
    if (!path || !suffix || !*suffix)
        return;
    const size_t n = strlen(path), m = strlen(suffix);
    if (n < m || strcmp(path + n - m, suffix) != 0)
        return;
    const char* ms = getenv("SLOW_OPEN_MS");
    const long wait = ms ? atol(ms) : 200;
    struct timespec pause = {wait / 1000, (wait % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0) { }
}

#define FORWARD_OPEN(name, ...)                                                                                        \
    int name(__VA_ARGS__, int flags, ...)                                                                              \
    {                                                                                                                  \
        mode_t mode = 0;                                                                                               \
        if (flags & (O_CREAT | O_TMPFILE)) {                                                                           \
            va_list args;                                                                                              \
            va_start(args, flags);                                                                                     \
            mode = va_arg(args, mode_t);                                                                               \
            va_end(args);                                                                                              \
        }
FORWARD_OPEN(open, const char* path)
maybeSleep(path);
int (*real)(const char*, int, ...) = dlsym(RTLD_NEXT, "open");
return real(path, flags, mode);
}
FORWARD_OPEN(open64, const char* path)
maybeSleep(path);
int (*real)(const char*, int, ...) = dlsym(RTLD_NEXT, "open64");
return real(path, flags, mode);
}
FORWARD_OPEN(openat, int dir, const char* path)
maybeSleep(path);
int (*real)(int, const char*, int, ...) = dlsym(RTLD_NEXT, "openat");
return real(dir, path, flags, mode);
}
FORWARD_OPEN(openat64, int dir, const char* path)
maybeSleep(path);
int (*real)(int, const char*, int, ...) = dlsym(RTLD_NEXT, "openat64");
return real(dir, path, flags, mode);
}
