// The preferences' folder, as the host chooses it.
#include "native/platform/data_folder.h"

#include <cstdlib>

namespace tabulo {

std::string dataFolder()
{
    if (const char* dir = std::getenv("TABULO_DATA_DIR"); dir && *dir)
        return dir;
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) + "/Library/Application Support/Tabulo" : std::string();
}

} // namespace tabulo
