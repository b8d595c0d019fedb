// Placeholder dispatcher.
#include "native/core/dispatcher.h"

#include <cstring>

namespace tabulo {

char* tabuloCall(const char*)
{
    return strdup("{\"error\":\"未知原生操作\",\"ok\":false}");
}

} // namespace tabulo
