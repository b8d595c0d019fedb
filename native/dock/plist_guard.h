// Which property-list files libplist can be trusted to parse.
#pragma once

#include <string>

namespace tabulo::dock {

// False for a file holding a NUL inside a text or key (libplist cuts such texts short, so a
// rewrite would corrupt the file, or aborts the process on an assert) and for containers nested
// too deep for its recursive parser. Real preference files nest a handful of levels.
bool plistBytesSafe(const std::string& bytes, bool binary);

} // namespace tabulo::dock
