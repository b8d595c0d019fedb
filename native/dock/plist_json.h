// Converting between property-list nodes and JSON values, and reading property-list files.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>
#include <plist/plist.h>

namespace tabulo::dock {

// Owns one property-list tree.
struct PlistNode {
    plist_t node = nullptr;
    PlistNode() = default;
    explicit PlistNode(plist_t n)
        : node(n)
    {
    }
    PlistNode(const PlistNode&) = delete;
    PlistNode& operator=(const PlistNode&) = delete;
    PlistNode(PlistNode&& other) noexcept
        : node(other.node)
    {
        other.node = nullptr;
    }
    PlistNode& operator=(PlistNode&& other) noexcept;
    ~PlistNode();
    plist_t release();
};

// Dates become ISO 8601 texts and data blobs JSON binary values: they are only ever read.
nlohmann::json plistToJson(plist_t node);
// Null has no property-list form: the result is empty then.
PlistNode jsonToPlist(const nlohmann::json& value);

enum class PlistFormat { Binary, Xml };

struct PlistFile {
    PlistNode root;
    PlistFormat format = PlistFormat::Binary;
};

// Nothing when the bytes are not a property list.
std::optional<PlistFile> parsePlist(const std::string& bytes);
std::string serializePlist(plist_t root, PlistFormat format);

} // namespace tabulo::dock
