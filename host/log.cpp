// Standard-error log lines with a date and time prefix.
#include "host/log.h"

#include <ctime>
#include <unistd.h>

namespace host {

std::string logPrefix()
{
    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S ", &local);
    return buf;
}

void logError(const std::string& text)
{
    // One write keeps lines from concurrent tasks from interleaving.
    std::string line = logPrefix() + text + "\n";
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t n = ::write(STDERR_FILENO, p, left);
        if (n <= 0)
            return;
        p += n;
        left -= size_t(n);
    }
}

void logError(const base::Error& error) { logError(error.description); }

} // namespace host
