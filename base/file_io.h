// Whole-file reads that cannot hang or exhaust the process, and atomic replacement of a file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "base/result.h"

namespace base {

// Far above any preferences file or property list; the writers refuse what the readers would.
inline constexpr uint64_t maxFileBytes = 64ull << 20;

// The errors here carry the errno of the failing step as their code and read
// "<step> <path>: <the system's reason>". Something other than a regular file or a folder (a
// FIFO, a device) has no errno of its own and carries this code.
inline constexpr int notRegularFile = -1;

// Opens without blocking, so a FIFO or device in place of the file never hangs the caller, and
// reads only a regular file of at most `maxBytes` (symbolic links are followed). A missing file
// fails with ENOENT, a folder with EISDIR, a file over the limit with EFBIG.
Result<std::string> readRegularFile(const std::string& path, uint64_t maxBytes = maxFileBytes);

// Creates `dir` and its missing ancestors with mode 0700.
Result<> makeDirectories(const std::string& dir);

// The file that `path` finally names once symbolic links on its last component are followed,
// also when that file does not exist yet. Fails with ELOOP when the links loop.
Result<std::string> followLinks(const std::string& path);

struct AtomicWriteOptions {
    mode_t mode = 0600;
    // An existing file keeps its own permissions; `mode` is only for a new one.
    bool keepExistingMode = false;
};

// Writes `bytes` to a temporary file beside the file `path` names (a symbolic link is written
// through, not replaced), flushes it and renames it onto that file; missing folders are made
// with mode 0700. The previous file stays intact on every failure.
Result<> writeFileAtomically(const std::string& path, std::string_view bytes, AtomicWriteOptions options = {});

// Whether `name` is a temporary name writeFileAtomically uses for the file `finalName`:
// "." + the final name up to its last dot + "-" + decimal digits (".config-123" for config.json).
bool isTemporaryName(std::string_view name, std::string_view finalName);

// Removes temporary files that interrupted writes of `path` left behind (only ours: the naming
// above, regular, owned by this user, not being written). Returns how many went.
int removeStaleTemporaries(const std::string& path);

} // namespace base
