// Fuzzes the library's entry point: every input must come back as one valid response envelope.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include "base/nesting.h"
#include "native/core/dispatcher.h"

namespace {

// Commands that reach outside the process (start programs, write files, restart the Dock, open
// the file viewer) or wait in a modal menu loop are not sent: the fuzzer would do it for real.
bool reachesOutside(const char* request)
{
    const nlohmann::json root = nlohmann::json::parse(request, nullptr, false);
    if (!root.is_object())
        return false;
    auto command = root.find("command");
    if (command == root.end() || !command->is_string())
        return false;
    const std::string& name = command->get_ref<const std::string&>();
    for (std::string_view outside : {"launch", "reveal", "dockWrite", "capture", "all"})
        if (name == outside)
            return true;
    return false;
}

// 26 arrays each holding the next one twice, 191 bytes in binary form: read naively, 2^26 texts.
std::string sharedReferencePlist()
{
    std::string bytes = "bplist00";
    std::vector<uint64_t> offsets;
    // Object 0: the top dictionary {"autohide": true, "persistent-apps": object 4}.
    offsets.push_back(bytes.size());
    bytes += "\xD2\x01\x02\x03\x04";
    offsets.push_back(bytes.size());
    bytes += "\x58"
             "autohide";
    offsets.push_back(bytes.size());
    bytes += "\x5F\x10\x0Fpersistent-apps";
    offsets.push_back(bytes.size());
    bytes += "\x09";
    // Objects 4..29: each array holds the next one twice; object 30 is the text at the bottom.
    for (int i = 0; i < 26; ++i) {
        offsets.push_back(bytes.size());
        bytes += "\xA2";
        bytes += char(5 + i);
        bytes += char(5 + i);
    }
    offsets.push_back(bytes.size());
    bytes += "\x58xxxxxxxx";
    const uint64_t table = bytes.size();
    for (uint64_t offset : offsets)
        bytes += char(offset);
    std::string trailer(32, '\0');
    trailer[6] = 1; // offset size
    trailer[7] = 1; // reference size
    trailer[15] = char(offsets.size());
    trailer[31] = char(table);
    return bytes + trailer;
}

// No windows on a real display, nothing read from or written to the user's home.
void prepareOnce()
{
    static bool prepared = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static QTemporaryDir* home = new QTemporaryDir;
        const std::string path = home->path().toStdString();
        setenv("HOME", path.c_str(), 1);
        setenv("XDG_DATA_HOME", (path + "/share").c_str(), 1);
        setenv("XDG_DATA_DIRS", (path + "/system-share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (path + "/config").c_str(), 1);
        // Folder links that loop, and a Dock file whose shared references expand past the
        // reader's limit: every walk, icon lookup and Dock read meets them.
        const std::string apps = path + "/share/applications";
        std::filesystem::create_directories(apps);
        std::filesystem::create_directory_symlink(".", apps + "/d1");
        std::filesystem::create_directory_symlink(".", apps + "/d2");
        std::ofstream(apps + "/loop.desktop") << "[Desktop Entry]\nType=Application\nName=Loop\nExec=true\n";
        std::filesystem::create_directories(path + "/Library/Preferences");
        std::ofstream(path + "/Library/Preferences/com.apple.dock.plist", std::ios::binary) << sharedReferencePlist();
        return true;
    }();
    (void)prepared;
}

[[noreturn]] void reject(const char* why, const char* response)
{
    std::fprintf(stderr, "bad response (%s): %s\n", why, response ? response : "(null)");
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    prepareOnce();
    const std::string request(reinterpret_cast<const char*>(data), size); // NUL-terminated copy
    // Refused before any command sees it, so even the commands that reach outside are safe.
    const bool tooDeep = base::jsonTextNesting(request.c_str(), base::maxJsonNesting) > base::maxJsonNesting;
    if (!tooDeep && reachesOutside(request.c_str()))
        return 0;

    char* response = tabulo::tabuloCall(request.c_str());
    if (!response)
        reject("null", response);
    const nlohmann::json envelope = nlohmann::json::parse(response, nullptr, false);
    if (!envelope.is_object() || !envelope.contains("ok") || !envelope["ok"].is_boolean())
        reject("no envelope", response);
    if (envelope["ok"] ? !envelope.contains("data") : !envelope.value("error", nlohmann::json()).is_string())
        reject("envelope members", response);
    if (tooDeep && envelope["ok"])
        reject("a request nested too deeply was accepted", response);
    if (std::strchr(response, '/'))
        for (const char* p = std::strchr(response, '/'); p; p = std::strchr(p + 1, '/'))
            if (p == response || p[-1] != '\\')
                reject("unescaped slash", response);
    std::free(response);

    // Let queued completions (the permission probe) and timers run as they would between calls.
    QCoreApplication::processEvents();
    return 0;
}
