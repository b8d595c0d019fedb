// Property-list trees to JSON values and back, and the file formats libplist understands.
#include "native/dock/plist_json.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace tabulo::dock {

namespace {

// Preference files and Info.plists are kilobytes; anything this large is not one.
constexpr off_t maxFileSize = 64 << 20;

// Property-list dates count seconds from 2001-01-01T00:00:00Z.
constexpr std::time_t appleEpoch = 978307200;

std::string takeString(char* text)
{
    std::string result = text ? text : "";
    std::free(text);
    return result;
}

std::string isoDate(int32_t seconds)
{
    std::time_t t = appleEpoch + seconds;
    std::tm parts{};
    gmtime_r(&t, &parts);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return buffer;
}


// libplist is trusted with no file it would mishandle: a NUL inside a text or key (which it
// either cuts short, so a rewrite corrupts the file, or answers with an assert that aborts the
// process) and containers nested deep enough to overflow its recursive parser. Files holding
// either are refused before parsing. Real preference files nest a handful of levels.
constexpr uint64_t maxNesting = 256;

// The objects of a binary property list, from its trailer and offset table.
class BinaryPlist {
public:
    explicit BinaryPlist(const std::string& bytes) : bytes_(bytes) {}

    bool safe()
    {
        if (!readTrailer())
            return false;
        depth_.assign(objectCount_, 0);
        for (uint64_t i = 0; i < objectCount_; ++i)
            if (!textFreeOfNul(i))
                return false;
        return nestingWithinLimit();
    }

private:
    bool readTrailer()
    {
        const uint64_t size = bytes_.size();
        if (size < 8 + 32)
            return false;
        end_ = size - 32;
        offsetSize_ = static_cast<unsigned char>(bytes_[end_ + 6]);
        refSize_ = static_cast<unsigned char>(bytes_[end_ + 7]);
        objectCount_ = number(end_ + 8, 8);
        top_ = number(end_ + 16, 8);
        tableOffset_ = number(end_ + 24, 8);
        return offsetSize_ >= 1 && offsetSize_ <= 8 && refSize_ >= 1 && refSize_ <= 8 &&
               objectCount_ <= size && top_ < objectCount_ && tableOffset_ < end_ &&
               objectCount_ * offsetSize_ <= end_ - tableOffset_;
    }

    uint64_t number(uint64_t at, unsigned size) const
    {
        uint64_t value = 0;
        for (unsigned i = 0; i < size; ++i)
            value = value << 8 | static_cast<unsigned char>(bytes_[at + i]);
        return value;
    }

    // The object's marker nibble, and where its items start and how many there are.
    bool header(uint64_t index, unsigned& kind, uint64_t& start, uint64_t& count) const
    {
        uint64_t at = number(tableOffset_ + index * offsetSize_, offsetSize_);
        if (at >= end_)
            return false;
        const unsigned marker = static_cast<unsigned char>(bytes_[at]);
        kind = marker >> 4;
        count = marker & 0xF;
        start = at + 1;
        if (count == 0xF && (kind == 0x5 || kind == 0x6 || kind == 0xA || kind == 0xC || kind == 0xD)) {
            if (start >= end_ || (static_cast<unsigned char>(bytes_[start]) >> 4) != 0x1)
                return false;
            const unsigned lengthSize = 1u << (bytes_[start] & 0x3);
            if (start + 1 + lengthSize > end_)
                return false;
            count = number(start + 1, lengthSize);
            start += 1 + lengthSize;
        }
        return true;
    }

    bool textFreeOfNul(uint64_t index) const
    {
        unsigned kind = 0;
        uint64_t start = 0, length = 0;
        if (!header(index, kind, start, length))
            return false;
        if (kind != 0x5 && kind != 0x6)
            return true;
        const unsigned unit = kind == 0x6 ? 2 : 1;
        if (length > (end_ - start) / unit)
            return false;
        for (uint64_t k = 0; k < length; ++k) {
            bool nul = unit == 1 ? bytes_[start + k] == '\0'
                                 : bytes_[start + 2 * k] == '\0' && bytes_[start + 2 * k + 1] == '\0';
            if (nul)
                return false;
        }
        return true;
    }

    // Children of a container, or none for anything else; false when the refs run off the end.
    bool children(uint64_t index, std::vector<uint64_t>& out) const
    {
        out.clear();
        unsigned kind = 0;
        uint64_t start = 0, count = 0;
        if (!header(index, kind, start, count))
            return false;
        if (kind != 0xA && kind != 0xC && kind != 0xD)
            return true;
        const uint64_t refs = kind == 0xD ? count * 2 : count;
        if (count > end_ || refs > (end_ - start) / refSize_)
            return false;
        for (uint64_t k = 0; k < refs; ++k) {
            uint64_t child = number(start + k * refSize_, refSize_);
            if (child >= objectCount_)
                return false;
            out.push_back(child);
        }
        return true;
    }

    // Longest container chain below the top object, without recursion; a cycle is refused.
    bool nestingWithinLimit()
    {
        constexpr uint64_t visiting = ~uint64_t{0};
        std::vector<std::pair<uint64_t, std::vector<uint64_t>>> stack;
        std::vector<uint64_t> kids;
        if (!children(top_, kids))
            return false;
        depth_[top_] = visiting;
        stack.emplace_back(top_, kids);
        while (!stack.empty()) {
            auto& [node, pending] = stack.back();
            if (pending.empty()) {
                uint64_t deepest = 0;
                std::vector<uint64_t> all;
                children(node, all);
                for (uint64_t child : all)
                    deepest = std::max(deepest, depth_[child]);
                depth_[node] = deepest + 1;
                if (depth_[node] > maxNesting)
                    return false;
                stack.pop_back();
                continue;
            }
            uint64_t child = pending.back();
            pending.pop_back();
            if (depth_[child] == visiting)
                return false;
            if (depth_[child] != 0)
                continue;
            if (!children(child, kids))
                return false;
            depth_[child] = visiting;
            if (stack.size() >= maxNesting)
                return false;
            stack.emplace_back(child, kids);
        }
        return true;
    }

    const std::string& bytes_;
    uint64_t end_ = 0, objectCount_ = 0, top_ = 0, tableOffset_ = 0;
    unsigned offsetSize_ = 0, refSize_ = 0;
    std::vector<uint64_t> depth_;
};

// XML may hold no NUL at all, neither raw nor as a character reference.
bool xmlSafe(const std::string& bytes)
{
    if (bytes.find('\0') != std::string::npos)
        return false;
    for (size_t at = bytes.find("&#"); at != std::string::npos; at = bytes.find("&#", at + 2)) {
        size_t i = at + 2;
        const bool hex = i < bytes.size() && (bytes[i] == 'x' || bytes[i] == 'X');
        if (hex)
            ++i;
        bool digits = false, nonZero = false;
        for (; i < bytes.size() && std::isxdigit(static_cast<unsigned char>(bytes[i])); ++i) {
            if (!hex && !std::isdigit(static_cast<unsigned char>(bytes[i])))
                break;
            digits = true;
            nonZero = nonZero || bytes[i] != '0';
        }
        if (digits && !nonZero)
            return false;
    }
    // Counting container tags overestimates (tags inside comments count too), never under.
    uint64_t depth = 0;
    for (size_t at = bytes.find('<'); at != std::string::npos; at = bytes.find('<', at + 1)) {
        std::string_view tag(bytes.data() + at, std::min<size_t>(8, bytes.size() - at));
        if (tag.starts_with("<array>") || tag.starts_with("<dict>")) {
            if (++depth > maxNesting)
                return false;
        } else if ((tag.starts_with("</array") || tag.starts_with("</dict")) && depth > 0) {
            --depth;
        }
    }
    return true;
}

} // namespace

PlistNode& PlistNode::operator=(PlistNode&& other) noexcept
{
    if (this != &other) {
        if (node)
            plist_free(node);
        node = other.node;
        other.node = nullptr;
    }
    return *this;
}

PlistNode::~PlistNode()
{
    if (node)
        plist_free(node);
}

plist_t PlistNode::release()
{
    plist_t n = node;
    node = nullptr;
    return n;
}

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
            if (!value) {
                std::free(key);
                break;
            }
            std::string name = takeString(key);
            object[name] = plistToJson(value);
        }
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
        nlohmann::json::binary_t binary(std::vector<uint8_t>(bytes, bytes + (bytes ? length : 0)));
        std::free(bytes);
        return nlohmann::json::binary(std::move(binary));
    }
    case PLIST_UID: {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        return value;
    }
    default:
        return nullptr;
    }
}

PlistNode jsonToPlist(const nlohmann::json& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::boolean:
        return PlistNode(plist_new_bool(value.get<bool>() ? 1 : 0));
    case nlohmann::json::value_t::number_integer:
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
            if (child.node)
                plist_array_append_item(array.node, child.release());
        }
        return array;
    }
    case nlohmann::json::value_t::object: {
        PlistNode dict(plist_new_dict());
        for (const auto& [key, item] : value.items()) {
            PlistNode child = jsonToPlist(item);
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
    if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    PlistFile file;
    const auto length = static_cast<uint32_t>(bytes.size());
    plist_t root = nullptr;
    if (plist_is_binary(bytes.data(), length)) {
        if (!BinaryPlist(bytes).safe())
            return std::nullopt;
        file.format = PlistFormat::Binary;
        plist_from_bin(bytes.data(), length, &root);
    } else {
        if (!xmlSafe(bytes))
            return std::nullopt;
        file.format = PlistFormat::Xml;
        plist_from_xml(bytes.data(), length, &root);
    }
    if (!root)
        return std::nullopt;
    file.root = PlistNode(root);
    return file;
}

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

std::optional<std::string> readWholeFile(const std::string& path)
{
    // Non-blocking open: a FIFO planted where a property list belongs must not hang a scan.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    std::optional<std::string> bytes;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= maxFileSize) {
        std::string buffer;
        char chunk[65536];
        for (;;) {
            ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (n == 0)
                    bytes = std::move(buffer);
                break;
            }
            buffer.append(chunk, static_cast<size_t>(n));
            if (buffer.size() > static_cast<size_t>(maxFileSize))
                break;
        }
    }
    ::close(fd);
    return bytes;
}

} // namespace tabulo::dock
