// Host end of the bridge: finds and binds the native library and runs one exchange on the main thread.
#include "host/bridge.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <dlfcn.h>
#include <unistd.h>

#include "config/json_text.h"

namespace host {
namespace {

constexpr size_t maxResponseBytes = 16'777'216;
constexpr const char* noResponse = "原生模块没有响应";
// Said only when the library reports a failure without any text, so it is never silent.
constexpr const char* unnamedFailure = "原生操作失败";

std::optional<std::string> executablePath(std::string* error)
{
    std::string buffer(4096, '\0');
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) {
            if (error)
                *error = std::string("readlink /proc/self/exe: ") + std::strerror(errno);
            return std::nullopt;
        }
        if (static_cast<size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<size_t>(n));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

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
std::optional<std::string> decodeEnvelope(const std::string& bytes, nlohmann::json* out)
{
    nlohmann::json envelope;
    try {
        envelope = nlohmann::json::parse(bytes);
    } catch (const nlohmann::json::exception& e) {
        return e.what();
    }
    if (!envelope.is_object())
        return "native response: expected an object, got " + std::string(envelope.type_name());

    bool ok = false;
    if (const nlohmann::json* value = config::findKey(envelope, "ok"); value && !value->is_null()) {
        if (!value->is_boolean())
            return "native response: \"ok\" must be a boolean, got " + std::string(value->type_name());
        ok = value->get<bool>();
    }
    if (!ok) {
        const nlohmann::json* error = config::findKey(envelope, "error");
        if (error && !error->is_null() && !error->is_string())
            return "native response: \"error\" must be a string, got " + std::string(error->type_name());
        if (!error || !error->is_string() || error->get_ref<const std::string&>().empty())
            return unnamedFailure;
        return error->get<std::string>();
    }
    if (out) {
        // The envelope is ours and about to go: its data moves out rather than being copied.
        if (const nlohmann::json* data = config::findKey(envelope, "data"))
            *out = std::move(*const_cast<nlohmann::json*>(data));
    }
    return std::nullopt;
}

// A library without the bridge's symbols is a failed start, not a crash at the first call.
void* bindSymbol(void* library, const char* name, const std::string& path, std::string* error)
{
    dlerror();
    void* symbol = dlsym(library, name);
    if (!symbol && error) {
        const char* reason = dlerror();
        *error = reason ? reason : path + ": " + name + " not found";
    }
    return symbol;
}

} // namespace

std::optional<std::string> NativeBridge::invoke(const std::string& command, const nlohmann::ordered_json& args,
                                                nlohmann::json* out) const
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
        return e.what();
    }

    std::string bytes;
    auto exchange = [&] {
        if (call)
            bytes = takeResponse(call(request.c_str()), free);
    };
    if (onMain) {
        if (!onMain(exchange))
            return noResponse;
    } else {
        exchange();
    }

    if (bytes.empty())
        return noResponse;
    // Nearly every poll's answer: nothing queued. It needs no parser.
    if (bytes == R"({"data":[],"ok":true})") {
        if (out)
            *out = nlohmann::json::array();
        return std::nullopt;
    }
    return decodeEnvelope(bytes, out);
}

std::optional<NativeBridge> loadBridgeAt(const std::string& path, std::string* error)
{
    // Never closed: the library's windows and timers live as long as the process.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        if (error)
            *error = dlerror();
        return std::nullopt;
    }
    void* call = bindSymbol(library, "tabulo_call", path, error);
    void* release = call ? bindSymbol(library, "tabulo_free", path, error) : nullptr;
    if (!release)
        return std::nullopt;
    NativeBridge bridge;
    bridge.call = reinterpret_cast<CallFn>(call);
    bridge.free = reinterpret_cast<FreeFn>(release);
    return bridge;
}

std::optional<NativeBridge> loadBridge(std::string* error)
{
    std::optional<std::string> executable = executablePath(error);
    if (!executable)
        return std::nullopt;
    const std::filesystem::path library =
        (std::filesystem::path(*executable).parent_path() / "../Frameworks/TabuloNative.dylib").lexically_normal();
    return loadBridgeAt(library.string(), error);
}

} // namespace host
