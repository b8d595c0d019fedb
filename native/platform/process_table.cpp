// /proc scanning and command-line matching for window attribution.
#include "native/platform/process_table.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace tabulo {
namespace fs = std::filesystem;

std::string baseName(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<std::string> commandLine(int32_t pid, const std::string& procRoot)
{
    std::ifstream in(procRoot + "/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    if (!in)
        return {};
    return splitNul(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

std::vector<std::string> splitNul(const std::string& text)
{
    std::vector<std::string> items;
    std::string::size_type start = 0;
    while (start < text.size()) {
        auto end = text.find('\0', start);
        if (end == std::string::npos)
            end = text.size();
        items.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

std::string executablePath(int32_t pid, const std::string& procRoot)
{
    std::error_code ec;
    auto target = fs::read_symlink(procRoot + "/" + std::to_string(pid) + "/exe", ec);
    if (ec)
        return {};
    std::string path = target.string();
    // A replaced binary keeps running under its old name.
    static const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.ends_with(deleted))
        path.resize(path.size() - deleted.size());
    return path;
}

std::vector<ProcessInfo> currentUserProcesses(const std::string& procRoot)
{
    std::vector<ProcessInfo> out;
    const uid_t me = getuid();
    std::error_code ec;
    for (fs::directory_iterator it(procRoot, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        struct stat st {};
        if (stat(it->path().c_str(), &st) != 0 || st.st_uid != me)
            continue;
        ProcessInfo p;
        p.pid = static_cast<int32_t>(std::stol(name));
        p.argv = commandLine(p.pid, procRoot);
        if (!p.argv.empty())
            out.push_back(std::move(p));
    }
    return out;
}

int32_t processForCommand(const std::vector<ProcessInfo>& processes, const std::vector<std::string>& command)
{
    if (command.empty())
        return 0;
    auto single = [&](auto&& matches) -> int32_t {
        int32_t found = 0;
        for (const auto& p : processes) {
            if (!matches(p.argv))
                continue;
            if (found != 0)
                return -1;
            found = p.pid;
        }
        return found;
    };
    const int32_t exact = single([&](const std::vector<std::string>& argv) { return argv == command; });
    if (exact != 0)
        return exact < 0 ? 0 : exact;
    // A program started through $PATH may report its argv[0] with or without the directory.
    const int32_t loose = single([&](const std::vector<std::string>& argv) {
        return argv.size() == command.size() && baseName(argv[0]) == baseName(command[0])
            && std::equal(argv.begin() + 1, argv.end(), command.begin() + 1);
    });
    return loose < 0 ? 0 : loose;
}

} // namespace tabulo
