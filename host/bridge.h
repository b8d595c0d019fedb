// Host end of the bridge: binding the native library and one JSON request/response exchange.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/result.h"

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

    // One exchange. `args` null is sent as JSON null. The response's "data" member (null when
    // it has none), or the library's error.
    base::Result<nlohmann::json> invoke(const std::string& command, const nlohmann::ordered_json& args = nullptr) const;
    // The same exchange without arguments, its answer read only when its text differs from
    // `lastText` (which it then becomes): nullopt when the library said the same again.
    base::Result<std::optional<nlohmann::json>> invokeIfChanged(const std::string& command,
                                                                std::string& lastText) const;

private:
    // The response's text, or why there is none.
    base::Result<std::string> exchange(const std::string& command, const nlohmann::ordered_json& args) const;
};

// Opens "../Frameworks/TabuloNative.dylib" next to the running executable. The error names the
// library's path and carries the loader's reason.
base::Result<NativeBridge> loadBridge();
// Same, from an explicit library path (tests).
base::Result<NativeBridge> loadBridgeAt(const std::string& path);

} // namespace host
