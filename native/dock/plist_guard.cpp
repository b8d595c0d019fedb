// Vetting property-list bytes before libplist sees them.
#include "native/dock/plist_guard.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace tabulo::dock {

namespace {

constexpr uint64_t maxNesting = 256;

// Sums that stop at the top instead of wrapping, for counts of shared subtrees.
uint64_t saturatingAdd(uint64_t a, uint64_t b) { return a > ~uint64_t {0} - b ? ~uint64_t {0} : a + b; }

// The objects of a binary property list, from its trailer and offset table.
class BinaryPlist {
public:
    explicit BinaryPlist(const std::string& bytes)
        : bytes_(bytes)
    {
    }

    bool safe()
    {
        if (!readTrailer())
            return false;
        depth_.assign(objectCount_, 0);
        values_.assign(objectCount_, 0);
        payload_.assign(objectCount_, 0);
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
        return offsetSize_ >= 1 && offsetSize_ <= 8 && refSize_ >= 1 && refSize_ <= 8 && objectCount_ <= size
            && top_ < objectCount_ && tableOffset_ < end_ && objectCount_ * offsetSize_ <= end_ - tableOffset_;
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
        if (count == 0xF && (kind == 0x4 || kind == 0x5 || kind == 0x6 || kind == 0xA || kind == 0xC || kind == 0xD)) {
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

    // Bytes the object's own value takes once read (texts as UTF-8, at most three per UTF-16 unit).
    uint64_t ownBytes(uint64_t index) const
    {
        unsigned kind = 0;
        uint64_t start = 0, length = 0;
        if (!header(index, kind, start, length))
            return 0;
        switch (kind) {
        case 0x4:
        case 0x5:
            return length;
        case 0x6:
            return saturatingAdd(length, saturatingAdd(length, length));
        default:
            return 0;
        }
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
        constexpr uint64_t visiting = ~uint64_t {0};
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
                // Every reference is read as a copy of its object, so shared objects count
                // once per reference: a few hundred bytes can stand for gigabytes.
                uint64_t values = 1, payload = ownBytes(node);
                std::vector<uint64_t> all;
                children(node, all);
                for (uint64_t child : all) {
                    deepest = std::max(deepest, depth_[child]);
                    values = saturatingAdd(values, values_[child]);
                    payload = saturatingAdd(payload, payload_[child]);
                }
                depth_[node] = deepest + 1;
                values_[node] = values;
                payload_[node] = payload;
                if (depth_[node] > maxNesting || values > maxPlistValues || payload > maxPlistBytes)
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
    // Values and payload bytes of each finished object's whole subtree, as read.
    std::vector<uint64_t> values_, payload_;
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
    // XML has no references: what it holds is at most its own size. Counting tags overestimates
    // (tags inside comments count too), never under.
    if (bytes.size() > maxPlistBytes)
        return false;
    uint64_t depth = 0, values = 0;
    for (size_t at = bytes.find('<'); at != std::string::npos; at = bytes.find('<', at + 1)) {
        std::string_view tag(bytes.data() + at, std::min<size_t>(8, bytes.size() - at));
        if (tag.size() > 1 && tag[1] != '/' && tag[1] != '?' && tag[1] != '!' && ++values > maxPlistValues)
            return false;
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

bool plistBytesSafe(const std::string& bytes, bool binary)
{
    return binary ? BinaryPlist(bytes).safe() : xmlSafe(bytes);
}

} // namespace tabulo::dock
