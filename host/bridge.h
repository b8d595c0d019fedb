// Host end of the bridge: binding the native library and one JSON request/response exchange.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace host {

// Runs work on the main thread and waits for it; returns false (without running it)
// once the main loop no longer accepts work. Realised by the shell.
using MainRunner = std::function<bool(const std::function<void()>&)>;

using CallFn = void* (*)(const char*);
using FreeFn = void (*)(void*);

struct NativeBridge {
    CallFn call = nullptr;
    FreeFn free = nullptr;
    MainRunner onMain; // empty: run in place (tests, benchmarks)

    // One exchange. `args` null is sent as JSON null. When `out` is given, the response's
    // "data" member is stored there. Returns the error text, or nullopt on success.
    std::optional<std::string> invoke(const std::string& command, const nlohmann::ordered_json& args = nullptr,
                                      nlohmann::json* out = nullptr) const;
};

// Opens "../Frameworks/TabuloNative.dylib" next to the running executable.
// On failure the text is the loader's (or the path lookup's) own.
std::optional<NativeBridge> loadBridge(std::string* error);
// Same, from an explicit library path (tests).
std::optional<NativeBridge> loadBridgeAt(const std::string& path, std::string* error);

} // namespace host
