// Property-list trees to JSON values and back, and the file formats libplist understands.
#include "native/dock/plist_json.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>

#include <QString>

#include "native/dock/plist_guard.h"

namespace tabulo::dock {

namespace {

// Property-list dates count seconds from 2001-01-01T00:00:00Z.
constexpr std::time_t appleEpoch = 978307200;

// Texts leave as valid UTF-8, so any JSON writer downstream can encode them.
std::string takeString(char* text)
{
    // Takes ownership of a malloc-allocated text from libplist. A null pointer yields an empty
    // string, and freeing null is harmless, so callers need not check first.
    std::string result;
    if (text)
        result = QString::fromUtf8(text).toStdString(); // each malformed byte becomes U+FFFD
    std::free(text);
    return result;
}

// Formats in UTC: 86400 seconds gives "2001-01-02T00:00:00Z".
std::string isoDate(int32_t seconds)
{
    // The sum is formed in time_t because it can exceed 32 bits: 2000000000 seconds after the
    // epoch is 2978307200.
    std::time_t t = appleEpoch + seconds;
    std::tm parts {};
    gmtime_r(&t, &parts);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return buffer;
}

} // namespace

PlistNode& PlistNode::operator=(PlistNode&& other) noexcept
{
    // Without this check a self-move would free the tree and then keep a pointer to it.
    if (this != &other) {
        if (node)
            plist_free(node);
        node = other.node;
        // Emptying the source leaves one owner, so the tree is freed once.
        other.node = nullptr;
    }
    return *this;
}

PlistNode::~PlistNode()
{
    if (node)
        plist_free(node);
}

// Hands the tree to the caller, who must free it or attach it to a parent; the destructor then has
// nothing left to do.
plist_t PlistNode::release()
{
    plist_t n = node;
    node = nullptr;
    return n;
}

// Recurses through arrays and dictionaries, copying each value, so the result does not depend on
// the tree, which stays with the caller. Depth is bounded only by the tree itself; parsePlist
// checks nesting before it builds one.
nlohmann::json plistToJson(plist_t node)
{
    if (!node)
        return nullptr;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return value != 0;
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        // For example, a stored -1 reads as 18446744073709551615, which is above the signed
        // maximum and is cast back to -1.
        plist_get_uint_val(node, &value);
        // libplist keeps every integer unsigned; negative ones arrive as their two's complement.
        if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return static_cast<int64_t>(value);
        return value;
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        char* text = nullptr;
        plist_get_string_val(node, &text);
        return takeString(text);
    }
    case PLIST_ARRAY: {
        auto array = nlohmann::json::array();
        uint32_t size = plist_array_get_size(node);
        for (uint32_t i = 0; i < size; ++i)
            array.push_back(plistToJson(plist_array_get_item(node, i)));
        return array;
    }
    case PLIST_DICT: {
        auto object = nlohmann::json::object();
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        if (!iter)
            return object;
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iter, &key, &value);
            // A null value marks the end of the iteration; the key is freed here because
            // takeString never receives it.
            if (!value) {
                std::free(key);
                break;
            }
            std::string name = takeString(key);
            // Keys that become equal once malformed bytes are replaced share one member, and the
            // later value wins.
            object[name] = plistToJson(value);
        }
        // The iterator is a separate allocation that belongs to the caller.
        std::free(iter);
        return object;
    }
    case PLIST_DATE: {
        int32_t seconds = 0, micros = 0;
        plist_get_date_val(node, &seconds, &micros);
        return isoDate(seconds);
    }
    case PLIST_DATA: {
        char* bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &bytes, &length);
        // A null pointer gives an empty blob whatever the length says. The vector copies the
        // bytes, so the buffer can be freed next.
        nlohmann::json::binary_t binary(std::vector<uint8_t>(bytes, bytes + (bytes ? length : 0)));
        std::free(bytes);
        return nlohmann::json::binary(std::move(binary));
    }
    case PLIST_UID: {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        // The UID type is lost here: jsonToPlist would turn this number into an ordinary integer
        // node.
        return value;
    }
    default:
        return nullptr;
    }
}

// Builds a new tree owned by the result; the recursion mirrors plistToJson.
PlistNode jsonToPlist(const nlohmann::json& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::boolean:
        return PlistNode(plist_new_bool(value.get<bool>() ? 1 : 0));
    case nlohmann::json::value_t::number_integer:
        // Negative numbers go in as their two's complement, the form plistToJson turns back into
        // signed values.
        return PlistNode(plist_new_uint(static_cast<uint64_t>(value.get<int64_t>())));
    case nlohmann::json::value_t::number_unsigned:
        return PlistNode(plist_new_uint(value.get<uint64_t>()));
    case nlohmann::json::value_t::number_float:
        return PlistNode(plist_new_real(value.get<double>()));
    case nlohmann::json::value_t::string:
        return PlistNode(plist_new_string(value.get_ref<const std::string&>().c_str()));
    case nlohmann::json::value_t::array: {
        PlistNode array(plist_new_array());
        for (const auto& item : value) {
            PlistNode child = jsonToPlist(item);
            // Null items are skipped, so [1, null, 2] becomes an array of two. Appending passes
            // ownership to the array, hence release().
            if (child.node)
                plist_array_append_item(array.node, child.release());
        }
        return array;
    }
    case nlohmann::json::value_t::object: {
        PlistNode dict(plist_new_dict());
        for (const auto& [key, item] : value.items()) {
            PlistNode child = jsonToPlist(item);
            // A null member leaves its key out of the dictionary.
            if (child.node)
                plist_dict_set_item(dict.node, key.c_str(), child.release());
        }
        return dict;
    }
    case nlohmann::json::value_t::binary: {
        const auto& bytes = value.get_binary();
        return PlistNode(plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    default:
        return PlistNode();
    }
}

std::optional<PlistFile> parsePlist(const std::string& bytes)
{
    // libplist takes 32-bit lengths, so a larger size would be truncated by the cast below.
    if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    PlistFile file;
    const auto length = static_cast<uint32_t>(bytes.size());
    plist_t root = nullptr;
    if (plist_is_binary(bytes.data(), length)) {
        // The guard must run before libplist sees the bytes, since it refuses input that could
        // abort the parser or exhaust its recursion.
        if (!plistBytesSafe(bytes, true))
            return std::nullopt;
        file.format = PlistFormat::Binary;
        plist_from_bin(bytes.data(), length, &root);
    } else {
        if (!plistBytesSafe(bytes, false))
            return std::nullopt;
        file.format = PlistFormat::Xml;
        plist_from_xml(bytes.data(), length, &root);
    }
    // The root stays null when parsing fails.
    if (!root)
        return std::nullopt;
    file.root = PlistNode(root);
    return file;
}

// Borrows the tree. When libplist produces no buffer the result is empty, which parsePlist
// rejects, so PlistFileDomain::save writes nothing.
std::string serializePlist(plist_t root, PlistFormat format)
{
    char* bytes = nullptr;
    uint32_t length = 0;
    if (format == PlistFormat::Xml) {
        plist_to_xml(root, &bytes, &length);
        std::string result(bytes ? bytes : "", bytes ? length : 0);
        plist_to_xml_free(bytes);
        return result;
    }
    plist_to_bin(root, &bytes, &length);
    std::string result(bytes ? bytes : "", bytes ? length : 0);
    plist_to_bin_free(bytes);
    return result;
}

} // namespace tabulo::dock
