// The library's only exported symbols.
#include <cstdlib>

#include "native/core/dispatcher.h"

extern "C" __attribute__((visibility("default"))) char* tabulo_call(const char* request)
{
    return tabulo::tabuloCall(request);
}

// Releases with std::free, so only malloc-allocated memory may be passed; null does nothing.
extern "C" __attribute__((visibility("default"))) void tabulo_free(void* response) { std::free(response); }
