// Where the running executable lives, read from the process's own entry in /proc.
#include "host/shell/running_executable.h"
#include "base/i18n.h"

#include <filesystem>
#include <system_error>

namespace host {

base::Result<std::string> runningExecutable()
{
    std::error_code ec;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "无法确定程序路径（/proc/self/exe）："))
                          + ec.message());
    return path.string();
}

} // namespace host
