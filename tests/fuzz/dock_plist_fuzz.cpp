// Fuzzes the Dock's property-list reader: no input may crash or hang it, what it reads must
// leave as JSON that encodes, and writing it back must not crash either.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "native/dock/plist_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tabulo::dock;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    auto file = parsePlist(bytes);
    if (!file)
        return 0;
    const nlohmann::json value = plistToJson(file->root.node);
    try {
        (void)value.dump();
    } catch (const nlohmann::json::exception& e) {
        std::fprintf(stderr, "read value does not encode: %s\n", e.what());
        std::abort();
    }
    // The writer refuses to save what does not read back; here it only has to survive.
    const std::string written = serializePlist(file->root.node, file->format);
    (void)parsePlist(written);
    PlistNode again = jsonToPlist(value);
    (void)serializePlist(again.node, file->format);
    return 0;
}
