// Time and peak memory of the Dock's whole path (read, import's copy of every value, write and
// read back) over the worst small property lists: shared references that expand to just under
// the reader's limits, and to just over them. Each case runs in a process of its own, so the
// peak is that case's. Usage: worst_plist_bench [case]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "native/dock/dock.h"
#include "native/dock/dock_restarter.h"
#include "native/dock/plist_json.h"
#include "native/dock/preference_domain.h"

namespace {

namespace fs = std::filesystem;

// A dictionary holding "autohide" and an array chain `levels` deep whose every array holds the
// next one twice, ending in one text of `leaf` bytes (UTF-16 when `wide`).
std::string chain(int levels, size_t leaf, bool wide)
{
    std::string bytes = "bplist00";
    std::vector<uint64_t> offsets;
    auto object = [&](const std::string& body) {
        offsets.push_back(bytes.size());
        bytes += body;
    };
    auto length = [](unsigned marker, size_t n) {
        std::string head;
        if (n < 15)
            return head + char(marker << 4 | n);
        head += char(marker << 4 | 0xF);
        head += char(0x12);
        for (int shift = 24; shift >= 0; shift -= 8)
            head += char(n >> shift & 0xFF);
        return head;
    };
    auto ref = [](size_t r) { return std::string {char(r >> 8), char(r & 0xFF)}; };
    object("\xD2" + ref(1) + ref(2) + ref(3) + ref(4));
    object(length(0x5, 8) + "autohide");
    object(length(0x5, 15) + "persistent-apps");
    object("\x09");
    for (int i = 0; i < levels; ++i)
        object("\xA2" + ref(5 + size_t(i)) + ref(5 + size_t(i)));
    object(wide ? length(0x6, leaf) + std::string(leaf * 2, '\x4e') : length(0x5, leaf) + std::string(leaf, 'x'));
    const uint64_t table = bytes.size();
    for (uint64_t offset : offsets)
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += char(offset >> shift & 0xFF);
    std::string trailer(32, '\0');
    trailer[6] = 4;
    trailer[7] = 2;
    for (int i = 0; i < 8; ++i) {
        trailer[8 + 7 - i] = char(offsets.size() >> (8 * i) & 0xFF);
        trailer[24 + 7 - i] = char(table >> (8 * i) & 0xFF);
    }
    return bytes + trailer;
}

class NoRestart final : public tabulo::dock::DockRestarter {
public:
    tabulo::Result<int> restart() override { return 0; }
};

struct Case {
    const char* name;
    int levels;
    size_t leaf;
    bool wide;
};

const Case cases[] = {
    // 16,387 values, 8,192 texts of 255 bytes (2,088,960 bytes): just under both limits.
    {"under both limits, ASCII texts", 13, 255, false},
    {"under both limits, UTF-16 texts", 13, 85, true},
    // One level more: 32,771 values, refused before libplist sees it.
    {"one level past the value limit", 14, 8, false},
    {"the 26-level list of the report", 26, 8, false},
};

int runCase(const Case& c)
{
    const fs::path dir = fs::temp_directory_path() / ("tabulo-worst-plist-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "com.apple.dock.plist").string();
    const std::string bytes = chain(c.levels, c.leaf, c.wide);
    std::ofstream(path, std::ios::binary) << bytes;

    const auto start = std::chrono::steady_clock::now();
    tabulo::dock::PlistFileDomain domain(path);
    NoRestart restarter;
    auto read = tabulo::dock::dockRead(domain);
    size_t copied = 0;
    if (read) {
        // What the import copies: the whole list as JSON.
        if (auto apps = domain.copyValue("persistent-apps"))
            copied = apps->dump().size();
    }
    auto written = tabulo::dock::dockWrite({{"autohide", true}, {"autohide-delay", 315360000.0}}, domain, restarter);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    // The processor time too: on a shared machine the wall clock also counts other programs' turns.
    const double cpu = usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 + usage.ru_stime.tv_sec * 1e3
        + usage.ru_stime.tv_usec / 1e3;
    std::printf("%-34s file %4zu B  read %-7s write %-7s JSON %8zu B  %6.1f ms (process CPU %6.1f ms)  peak %5.1f MB\n",
                c.name, bytes.size(), read ? "ok" : "refused", written ? "ok" : "refused", copied, ms, cpu,
                usage.ru_maxrss / 1024.0);
    fs::remove_all(dir);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        return runCase(cases[std::atoi(argv[1])]);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const pid_t child = ::fork();
        if (child == 0) {
            const std::string index = std::to_string(i);
            ::execl("/proc/self/exe", argv[0], index.c_str(), nullptr);
            std::_Exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    return 0;
}
