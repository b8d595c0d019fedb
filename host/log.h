// Standard-error log lines with a date and time prefix, for errors of background work.
#pragma once

#include <string>

#include "base/result.h"

namespace host {

// Writes "YYYY/MM/DD HH:MM:SS text" and a newline to standard error in one write.
void logError(const std::string& text);
// The same with the error's text.
void logError(const base::Error& error);
// The prefix alone, for tests and callers that compose their own lines.
std::string logPrefix();

} // namespace host
