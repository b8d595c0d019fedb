// Shared-memory buffers the strip's painter draws into and the compositor reads.
#pragma once

#include <cstddef>
#include <memory>

struct wl_buffer;
struct wl_shm;

namespace tabulo::wayland {

// A premultiplied ARGB buffer; busy from attaching until the compositor releases it.
struct ShmBuffer {
    ~ShmBuffer();
    wl_buffer* buffer = nullptr;
    void* data = nullptr;
    size_t size = 0;
    int width = 0;
    int height = 0;
    bool busy = false;
};

// Null when the memory cannot be had.
std::unique_ptr<ShmBuffer> makeBuffer(wl_shm* shm, int width, int height);

} // namespace tabulo::wayland
