// Buffers in a memfd shared with the compositor, one pool per buffer.
#include "native/platform/wayland/shm_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>

namespace tabulo::wayland {
namespace {

// Allocates pixel memory that this process and the compositor share, and wraps it in a wl_buffer.
// makeBuffer sizes an anonymous file, maps it and passes its descriptor to a pool. The release
// listener clears busy through the pointer it was given, so a ShmBuffer must keep its address
// while its buffer lives.
void bufferReleased(void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->busy = false; }
const wl_buffer_listener bufferListener {bufferReleased};

} // namespace

std::unique_ptr<ShmBuffer> makeBuffer(wl_shm* shm, int width, int height)
{
    auto made = std::make_unique<ShmBuffer>();
    // Four bytes a pixel: 100 by 30 gives a stride of 400 and a size of 12000.
    const int stride = width * 4;
    made->size = static_cast<size_t>(stride) * static_cast<size_t>(height);
    const int fd = memfd_create("tolvane-surface", MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    if (ftruncate(fd, static_cast<off_t>(made->size)) < 0) {
        close(fd);
        return nullptr;
    }
    void* data = mmap(nullptr, made->size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    made->data = data;
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(made->size));
    made->buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_ARGB8888);
    // The buffer keeps the pool's memory alive, and the mapping outlives the descriptor, so both
    // can go now.
    wl_shm_pool_destroy(pool);
    close(fd);
    made->width = width;
    made->height = height;
    wl_buffer_add_listener(made->buffer, &bufferListener, made.get());
    return made;
}

ShmBuffer::~ShmBuffer()
{
    if (buffer)
        wl_buffer_destroy(buffer);
    if (data)
        munmap(data, size);
}

} // namespace tabulo::wayland
