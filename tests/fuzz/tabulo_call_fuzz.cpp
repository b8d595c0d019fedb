// Fuzzes the library's entry point: every input must come back as one valid response envelope.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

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
