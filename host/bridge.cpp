// Host end of the bridge: finds and binds the native library and runs one exchange on the main thread.
#include "host/bridge.h"
#include "base/i18n.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <dlfcn.h>
#include <unistd.h>

#include "config/decode_errors.h"
#include "config/json_text.h"
#include "host/shell/running_executable.h"

namespace host {
namespace {

constexpr size_t maxResponseBytes = 16'777'216;
constexpr const char* noResponse = QT_TRANSLATE_NOOP("Tolvane", "原生模块没有响应");
// Said only when the library reports a failure without any text, so it is never silent.
constexpr const char* unnamedFailure = QT_TRANSLATE_NOOP("Tolvane", "原生操作失败");

// The bytes of a response up to its first NUL, at most the size limit; frees it exactly once.
std::string takeResponse(void* response, FreeFn release)
{
    if (!response)
        return {};
    const char* text = static_cast<const char*>(response);
    std::string bytes(text, strnlen(text, maxResponseBytes));
    release(response);
    return bytes;
}

// {ok, error, data} with keys matched regardless of case and unknown members ignored.
base::Result<nlohmann::json> decodeEnvelope(const std::string& bytes)
{
    nlohmann::json envelope;
    try {
        envelope = nlohmann::json::parse(bytes);
    } catch (const nlohmann::json::parse_error& e) {
        return base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "原生响应"))
                          + config::syntaxError(bytes, e.byte));
    } catch (const nlohmann::json::exception&) {
        return base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "原生响应不是有效的 JSON")));
    }
    if (!envelope.is_object())
        return base::fail(config::wrongType(base::translated(QT_TRANSLATE_NOOP("Tolvane", "原生响应")),
                                            base::translated(QT_TRANSLATE_NOOP("Tolvane", "对象")), envelope));

    bool ok = false;
    if (const nlohmann::json* value = config::findKey(envelope, "ok"); value && !value->is_null()) {
        if (!value->is_boolean())
            return base::fail(config::wrongType(base::translated(QT_TRANSLATE_NOOP("Tolvane", "原生响应的 ok")),
                                                base::translated(QT_TRANSLATE_NOOP("Tolvane", "布尔值")), *value));
        ok = value->get<bool>();
    }
    if (!ok) {
        const nlohmann::json* error = config::findKey(envelope, "error");
        if (error && !error->is_null() && !error->is_string())
            return base::fail(config::wrongType(base::translated(QT_TRANSLATE_NOOP("Tolvane", "原生响应的 error")),
                                                base::translated(QT_TRANSLATE_NOOP("Tolvane", "文本")), *error));
        if (!error || !error->is_string() || error->get_ref<const std::string&>().empty())
            return base::fail(base::translated(unnamedFailure));
        return base::fail(error->get<std::string>());
    }
    // The envelope is ours and about to go: its data moves out rather than being copied.
    if (const nlohmann::json* data = config::findKey(envelope, "data"))
        return std::move(*const_cast<nlohmann::json*>(data));
    return nlohmann::json();
}

// A library without the bridge's symbols is a failed start, not a crash at the first call.
base::Result<void*> bindSymbol(void* library, const char* name, const std::string& path)
{
    dlerror();
    if (void* symbol = dlsym(library, name))
        return symbol;
    return base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "原生库 ")) + path
                      + base::translated(QT_TRANSLATE_NOOP("Tolvane", " 缺少函数 ")) + name);
}

} // namespace

base::Result<nlohmann::json> NativeBridge::invoke(const std::string& command, const nlohmann::ordered_json& args) const
{
    std::string bytes;
    if (auto exchanged = exchange(command, args); !exchanged)
        return std::unexpected(exchanged.error());
    else
        bytes = std::move(*exchanged);
    // Nearly every poll's answer: nothing queued. It needs no parser.
    if (bytes == R"({"data":[],"ok":true})")
        return nlohmann::json::array();
    return decodeEnvelope(bytes);
}

base::Result<std::optional<nlohmann::json>> NativeBridge::invokeIfChanged(const std::string& command,
                                                                          std::string& lastText) const
{
    auto bytes = exchange(command, nullptr);
    if (!bytes)
        return std::unexpected(bytes.error());
    if (*bytes == lastText)
        return std::nullopt;
    auto data = decodeEnvelope(*bytes);
    if (!data)
        return std::unexpected(data.error());
    lastText = std::move(*bytes);
    return std::optional<nlohmann::json>(std::move(*data));
}

base::Result<std::string> NativeBridge::exchange(const std::string& command, const nlohmann::ordered_json& args) const
{
    // {"args": …, "command": …} written straight out: the same text hostDump gives the object,
    // without building it.
    std::string request = R"({"args":)";
    try {
        request += config::hostDumpOrdered(args);
        request += R"(,"command":)";
        config::appendQuoted(request, command);
        request += '}';
    } catch (const std::exception& e) {
        return base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "无法写出原生请求 ")) + command + "："
                          + e.what());
    }

    std::string bytes;
    auto exchange = [&] {
        if (call)
            bytes = takeResponse(call(request.c_str()), free);
    };
    if (onMain) {
        if (!onMain(exchange))
            return base::fail(base::translated(noResponse));
    } else {
        exchange();
    }

    if (bytes.empty())
        return base::fail(base::translated(noResponse));
    return bytes;
}

base::Result<NativeBridge> loadBridgeAt(const std::string& path)
{
    // Never closed: the library's windows and timers live as long as the process.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // The loader's text starts with the path again; the reason is what follows it.
        std::string reason = dlerror();
        if (reason.starts_with(path + ": "))
            reason.erase(0, path.size() + 2);
        return base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "无法加载原生库 ")) + path + "：" + reason);
    }
    auto call = bindSymbol(library, "tabulo_call", path);
    if (!call)
        return std::unexpected(call.error());
    auto release = bindSymbol(library, "tabulo_free", path);
    if (!release)
        return std::unexpected(release.error());
    NativeBridge bridge;
    bridge.call = reinterpret_cast<CallFn>(*call);
    bridge.free = reinterpret_cast<FreeFn>(*release);
    return bridge;
}

base::Result<NativeBridge> loadBridge()
{
    auto executable = runningExecutable();
    if (!executable)
        return std::unexpected(executable.error());
    const std::filesystem::path library =
        (std::filesystem::path(*executable).parent_path() / "../Frameworks/TabuloNative.dylib").lexically_normal();
    return loadBridgeAt(library.string());
}

} // namespace host
