// Fuzzes loading the preferences file: no input may crash it, and whatever loads must survive
// being written and read again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include "config/preferences.h"

namespace {

const std::string& scratchDir()
{
    static const std::string dir = [] {
        std::string pattern = "/tmp/tabulo-config-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        return pattern;
    }();
    return dir;
}

void writeFile(const std::string& path, const char* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input = scratchDir() + "/input.json";
    writeFile(input, reinterpret_cast<const char*>(data), size);
    const auto prefs = config::Load(input);
    if (!prefs)
        return 0;

    // The written form read back must give the same record. Save itself (with its fsync) is
    // covered by unit tests; writing the encoded text directly keeps the fuzzer fast.
    const std::string first = config::encode(*prefs, 2);
    const std::string saved = scratchDir() + "/saved.json";
    writeFile(saved, first.data(), first.size());
    const auto again = config::Load(saved);
    if (!again) {
        std::fprintf(stderr, "written file does not load: %s\n%s\n", again.error().description.c_str(), first.c_str());
        std::abort();
    }
    if (config::encode(*again, 2) != first) {
        std::fprintf(stderr, "round trip changed the record:\n%s\n---\n%s\n", first.c_str(),
                     config::encode(*again, 2).c_str());
        std::abort();
    }
    return 0;
}
