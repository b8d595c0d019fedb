// Which property-list files libplist can be trusted to parse.
#pragma once

#include <cstdint>
#include <string>

namespace tabulo::dock {

// What one property list may expand to once read: every value of every shared reference counted,
// and the bytes of its texts and data. Real preference files and Info.plist files hold a few
// thousand values and well under a megabyte; at these limits reading, copying and rewriting one
// takes tens of milliseconds and tens of megabytes.
inline constexpr uint64_t maxPlistValues = 20'000;
inline constexpr uint64_t maxPlistBytes = 2ull << 20;

// False for a file holding a NUL inside a text or key (libplist cuts such texts short, so a
// rewrite would corrupt the file, or aborts the process on an assert) and for containers nested
// too deep for its recursive parser (real preference files nest a handful of levels), and for one
// that would expand past the limits above.
bool plistBytesSafe(const std::string& bytes, bool binary);

} // namespace tabulo::dock
