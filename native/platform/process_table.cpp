// /proc scanning and command-line matching for window attribution.
#include "native/platform/process_table.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "base/utf8.h"

namespace tabulo {
namespace fs = std::filesystem;

// The text after the last slash: "/usr/bin/vim" gives "vim", a bare name comes back whole, and a
// path ending in a slash gives an empty string.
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
    // Read through to the end of the stream, not by file size, because /proc reports its files as
    // zero bytes long.
    return splitNul(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

std::vector<std::string> splitNul(const std::string& text)
{
    std::vector<std::string> items;
    std::string::size_type start = 0;
    // Each NUL ends an item, so "a\0\0b\0" gives "a", "" and "b": an empty argument in the middle
    // is kept, while the final terminator adds nothing. An unterminated last item runs to the end
    // of the text.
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
    // With an error code the lookup reports failure instead of throwing; a process may exit at any
    // moment, and its link may not be readable.
    std::error_code ec;
    auto target = fs::read_symlink(procRoot + "/" + std::to_string(pid) + "/exe", ec);
    if (ec)
        return {};
    std::string path = target.string();
    // A replaced binary keeps running under its old name.
    static const std::string deleted = " (deleted)";
    // The kernel adds the suffix to the link once the file is unlinked: the 22 characters of
    // "/usr/bin/app (deleted)" lose 10 and leave "/usr/bin/app".
    if (path.size() > deleted.size() && path.ends_with(deleted))
        path.resize(path.size() - deleted.size());
    return path;
}

std::vector<ProcessInfo> currentUserProcesses(const std::string& procRoot)
{
    std::vector<ProcessInfo> out;
    const uid_t me = getuid();
    std::error_code ec;
    // An unreadable root gives an empty list, and an error midway ends the walk with what was
    // found so far.
    for (fs::directory_iterator it(procRoot, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Only all-digit entries are processes; this also keeps names such as "self" away from
        // stol, which throws when it finds no number.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        struct stat st { };
        // The process can be gone between the listing and this call, so a failed stat just skips
        // the entry.
        if (stat(it->path().c_str(), &st) != 0 || st.st_uid != me)
            continue;
        ProcessInfo p;
        p.pid = static_cast<int32_t>(std::stol(name));
        p.argv = commandLine(p.pid, procRoot);
        // Processes without arguments are left out, so each entry returned has an argv[0], which
        // processForCommand reads unchecked.
        if (!p.argv.empty())
            out.push_back(std::move(p));
    }
    return out;
}

namespace {

// At most `limit` bytes of the file; a longer one is cut without notice, and one that cannot be
// opened reads as empty.
std::string fileText(const std::string& path, size_t limit = 1 << 16)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::string text(limit, '\0');
    in.read(text.data(), static_cast<std::streamsize>(limit));
    // Reaching the end early marks the stream as failed, but gcount still tells how many bytes
    // arrived; the rest of the buffer is padding.
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}

// "name=…" under [Application] in a sandbox's .flatpak-info.
std::string flatpakInfoName(const std::string& info)
{
    bool inApplication = false;
    size_t start = 0;
    while (start < info.size()) {
        size_t end = info.find('\n', start);
        if (end == std::string::npos)
            end = info.size();
        const std::string line = info.substr(start, end - start);
        start = end + 1;
        // Each header switches the section on or off, so a "name=" line under another heading is
        // passed over.
        if (line.starts_with('['))
            inApplication = line == "[Application]";
        else if (inApplication && line.starts_with("name="))
            return line.substr(5);
    }
    return {};
}

} // namespace

std::string flatpakFromCgroup(const std::string& cgroup)
{
    static const std::string prefix = "app-flatpak-";
    const size_t at = cgroup.find(prefix);
    if (at == std::string::npos)
        return {};
    const size_t start = at + prefix.size();
    const size_t scope = cgroup.find(".scope", start);
    // The last dash before ".scope" ends the id, so an id may hold dashes itself:
    // "app-flatpak-org.a.b-c-42.scope" gives "org.a.b-c". Without a number the dash found is the
    // prefix's own, before `start`, and the result is empty.
    const size_t dash = cgroup.rfind('-', scope);
    if (scope == std::string::npos || dash == std::string::npos || dash <= start)
        return {};
    return cgroup.substr(start, dash - start);
}

std::string snapFromLabel(const std::string& label)
{
    // "snap.firefox.firefox (enforce)", or a cgroup line "…/snap.firefox.firefox-<uuid>.scope".
    const size_t at = label.find("snap.");
    if (at == std::string::npos)
        return {};
    // The token ends at the first space or newline; if there is neither, the count is huge and
    // substr stops at the end of the text.
    std::string token = label.substr(at + 5, label.find_first_of(" \n", at) - (at + 5));
    if (const size_t scope = token.find(".scope"); scope != std::string::npos) {
        token.resize(scope);
        constexpr size_t uuid = 36;
        // Drops the 36-character uuid with its separator: "firefox.firefox-<uuid>" is 52 long, the
        // character at 15 is the dash, and 15 characters stay. A scope without such a tail keeps
        // its whole name.
        if (token.size() > uuid + 1 && (token[token.size() - uuid - 1] == '-' || token[token.size() - uuid - 1] == '.'))
            token.resize(token.size() - uuid - 1);
    }
    const size_t dot = token.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == token.size())
        return {};
    // Anything after a second dot is dropped, so "foo.hook.configure" becomes "foo_hook".
    const std::string app = token.substr(dot + 1, token.find('.', dot + 1) - (dot + 1));
    return token.substr(0, dot) + "_" + app;
}

ProcessFacts processFacts(int32_t pid, const std::string& procRoot)
{
    ProcessFacts facts;
    if (pid <= 0)
        return facts;
    const std::string dir = procRoot + "/" + std::to_string(pid);
    struct stat st { };
    // Ownership is checked before anything else is read, so another user's process yields the
    // default facts.
    if (stat(dir.c_str(), &st) != 0 || st.st_uid != getuid())
        return facts;
    facts.argv = commandLine(pid, procRoot);
    // A kernel thread (what Flatpak's pid 2 names here) has no command line and draws no window.
    if (facts.argv.empty())
        return {};
    facts.local = true;
    facts.executable = executablePath(pid, procRoot);
    // Up to 1 MiB of environment is searched; should the variable occur twice, the later value
    // wins.
    for (const std::string& item : splitNul(fileText(dir + "/environ", 1 << 20)))
        if (item.starts_with("BAMF_DESKTOP_FILE_HINT="))
            facts.desktopFileHint = base::pathText(item.substr(23)); // named as the index names its paths
    // Looked up through the process's own root, so it is the file the sandbox sees. Its name takes
    // precedence over the one in the cgroup.
    facts.flatpakId = flatpakInfoName(fileText(dir + "/root/.flatpak-info"));
    const std::string cgroup = fileText(dir + "/cgroup");
    if (facts.flatpakId.empty())
        facts.flatpakId = flatpakFromCgroup(cgroup);
    // The security label is asked first and the cgroup only when it names no snap.
    facts.snapApp = snapFromLabel(fileText(dir + "/attr/current", 4096));
    if (facts.snapApp.empty())
        facts.snapApp = snapFromLabel(cgroup);
    return facts;
}

int32_t processForCommand(const std::vector<ProcessInfo>& processes, const std::vector<std::string>& command)
{
    if (command.empty())
        return 0;
    // Gives the pid of the sole match, 0 for none and -1 for several; real pids are positive, so
    // the three cannot be confused.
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
    // Several exact matches end the search with 0: they would all match loosely too, so the second
    // pass could not settle it.
    if (exact != 0)
        return exact < 0 ? 0 : exact;
    // A program started through $PATH may report its argv[0] with or without the directory.
    const int32_t loose = single([&](const std::vector<std::string>& argv) {
        // The equal sizes are tested first: they make argv[0] exist, as `command` is not empty,
        // and keep std::equal within both lists.
        return argv.size() == command.size() && baseName(argv[0]) == baseName(command[0])
            && std::equal(argv.begin() + 1, argv.end(), command.begin() + 1);
    });
    return loose < 0 ? 0 : loose;
}

} // namespace tabulo
