// Whole-file reads that cannot hang or exhaust the process, and atomic replacement of a file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace base {

// Far above any preferences file or property list; the writers refuse what the readers would.
inline constexpr uint64_t maxFileBytes = 64ull << 20;

enum class ReadStatus { ok, missing, notRegular, tooLarge, failed };

struct FileRead {
    ReadStatus status = ReadStatus::ok;
    int error = 0; // errno of the failing step for `failed`
    std::string bytes;
    // "open <path>: <reason>" style text; empty for ok and missing.
    std::string describe(const std::string& path) const;
};

// Opens without blocking, so a FIFO or device in place of the file never hangs the caller, and
// reads only a regular file of at most `maxBytes` (symbolic links are followed).
FileRead readRegularFile(const std::string& path, uint64_t maxBytes = maxFileBytes);

// Creates `dir` and its missing ancestors with mode 0700. Empty text on success.
std::string makeDirectories(const std::string& dir);

// The file that `path` finally names once symbolic links on its last component are followed,
// also when that file does not exist yet. Empty when the links loop.
std::string followLinks(const std::string& path);

struct AtomicWriteOptions {
    mode_t mode = 0600;
    // An existing file keeps its own permissions; `mode` is only for a new one.
    bool keepExistingMode = false;
};

// Writes `bytes` to a temporary file beside the file `path` names (a symbolic link is written
// through, not replaced), flushes it and renames it onto that file; missing folders are made
// with mode 0700. The previous file stays intact on every failure. Empty text on success.
std::string writeFileAtomically(const std::string& path, std::string_view bytes, AtomicWriteOptions options = {});

// Whether `name` is a temporary name writeFileAtomically uses for the file `finalName`:
// "." + the final name up to its last dot + "-" + decimal digits (".config-123" for config.json).
bool isTemporaryName(std::string_view name, std::string_view finalName);

// Removes temporary files that interrupted writes of `path` left behind (only ours: the naming
// above, regular, owned by this user, not being written). Returns how many went.
int removeStaleTemporaries(const std::string& path);

} // namespace base
