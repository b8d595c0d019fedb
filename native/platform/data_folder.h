// Where the program keeps what it remembers: the preferences' folder.
#pragma once

#include <string>

namespace tabulo {

// $TABULO_DATA_DIR when set, else ~/Library/Application Support/Tabulo (the host's choice too);
// empty when there is no home to put it in.
std::string dataFolder();

} // namespace tabulo
