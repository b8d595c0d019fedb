// GSettings keys as JSON values: user values, effective values and writes that reset defaults.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// GIO's own name for the object, so that callers need none of its headers.
typedef struct _GSettings GSettings;

namespace tabulo {

struct SettingsRelease {
    void operator()(GSettings* settings) const;
};
using SettingsHandle = std::unique_ptr<GSettings, SettingsRelease>;

// Nothing when the schema is not installed (GSettings would abort the process on it), or GIO is not.
SettingsHandle openSettings(const char* schemaId, const char* path = nullptr);

// The key's value as JSON (booleans, numbers, texts, lists of texts).
nlohmann::json effectiveValue(GSettings* settings, const char* key);
// The value the user set, or null when the key is at its default.
nlohmann::json userValue(GSettings* settings, const char* key);

// Key → value, where null resets the key to its default (so it is absent from the store again).
using KeyWrites = std::map<std::string, nlohmann::json>;
// All or nothing: false when a key is locked down or a value does not fit its type or range.
bool writeKeys(GSettings* settings, const KeyWrites& writes);

} // namespace tabulo
