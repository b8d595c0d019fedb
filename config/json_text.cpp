// The host's JSON writer and case-insensitive key lookup.
#include "config/json_text.h"

#include <charconv>
#include <cmath>

#include "base/ascii.h"

namespace config {
namespace {

// Serialises nlohmann JSON trees by a recursive walk that appends to one output string, and looks
// up object keys with a fallback that ignores ASCII case. Both dump entry points share one
// template for the walk, which sends strings and keys through the quoting routine and doubles
// through the number formatter. Quoting and plain UTF-8 repair use the same sequence helper, so
// both replace bad bytes alike. No state is kept between calls.
constexpr char hexDigits[] = "0123456789abcdef";

void appendEscape(std::string& out, unsigned code)
{
    out += "\\u00";
    out += hexDigits[(code >> 4) & 0xf];
    out += hexDigits[code & 0xf];
}

// Length of the well-formed UTF-8 sequence at text[i], or 0 when it is not one.
size_t utf8Length(std::string_view text, size_t i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    size_t need = 0;
    // These bounds apply to the second byte alone, the only one whose range depends on the lead
    // byte.
    unsigned char lo = 0x80, hi = 0xbf;
    // 0xc0 and 0xc1 are left out because they could only start an overlong form of an ASCII
    // character.
    if (c >= 0xc2 && c <= 0xdf) {
        need = 1;
    } else if (c >= 0xe0 && c <= 0xef) {
        need = 2;
        // A second byte below 0xa0 here would encode a value under 0x800, which belongs in two
        // bytes.
        if (c == 0xe0)
            lo = 0xa0;
        if (c == 0xed)
            hi = 0x9f; // no surrogates
    } else if (c >= 0xf0 && c <= 0xf4) {
        need = 3;
        if (c == 0xf0)
            lo = 0x90;
        // Anything higher would pass U+10FFFF, the last code point.
        if (c == 0xf4)
            hi = 0x8f;
    } else {
        return 0;
    }
    // `i + need` is the index of the last byte, so this has to come before the reads below: with i
    // = 1, need = 2 and 3 bytes of text, the sequence is cut short.
    if (i + need >= text.size())
        return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi)
        return 0;
    for (size_t k = 2; k <= need; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xbf)
            return 0;
    }
    return need + 1;
}

void appendIndent(std::string& out, int indent, int depth)
{
    // The line break comes before the indentation and never after a value, which is why the
    // finished text has no trailing newline.
    out += '\n';
    out.append(static_cast<size_t>(indent) * static_cast<size_t>(depth), ' ');
}

// A template so that sorted and ordered JSON share one walk. `depth` is the level of the value
// being written: its members are indented at depth + 1, its closing bracket at depth.
template <typename Json>
void dumpValue(std::string& out, const Json& v, int indent, int depth)
{
    using T = nlohmann::json::value_t;
    switch (v.type()) {
    case T::null:
    case T::discarded:
        out += "null";
        return;
    case T::boolean:
        out += v.template get<bool>() ? "true" : "false";
        return;
    case T::number_integer:
        out += std::to_string(v.template get<int64_t>());
        return;
    case T::number_unsigned:
        out += std::to_string(v.template get<uint64_t>());
        return;
    case T::number_float:
        out += formatNumber(v.template get<double>());
        return;
    case T::string:
        appendQuoted(out, v.template get_ref<const std::string&>());
        return;
    case T::binary:
        // JSON has no binary type, so the bytes are dropped and null stands in their place.
        out += "null";
        return;
    case T::array: {
        // Empty containers return early and stay on one line even when pretty-printing.
        if (v.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        bool first = true;
        for (const auto& item : v) {
            if (!first)
                out += ',';
            first = false;
            if (indent >= 0)
                appendIndent(out, indent, depth + 1);
            dumpValue(out, item, indent, depth + 1);
        }
        if (indent >= 0)
            appendIndent(out, indent, depth);
        out += ']';
        return;
    }
    case T::object: {
        if (v.empty()) {
            out += "{}";
            return;
        }
        out += '{';
        bool first = true;
        // nlohmann::json objects are std::maps, already in ascending key order; ordered_json
        // keeps the order a record's members were written in.
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first)
                out += ',';
            first = false;
            if (indent >= 0)
                appendIndent(out, indent, depth + 1);
            appendQuoted(out, it.key());
            out += indent >= 0 ? ": " : ":";
            dumpValue(out, it.value(), indent, depth + 1);
        }
        if (indent >= 0)
            appendIndent(out, indent, depth);
        out += '}';
        return;
    }
    }
}

bool equalFold(std::string_view a, std::string_view b) { return base::asciiEqualFolded(a, b); }

// Appends the multi-byte sequence starting at `i`, or U+FFFD for a byte that starts none;
// returns the index after what was consumed.
size_t appendUtf8Sequence(std::string& out, std::string_view text, size_t i)
{
    const size_t n = utf8Length(text, i);
    if (n == 0) {
        // Only one byte is consumed, so the next is judged afresh: a three-byte character cut
        // after two bytes yields two U+FFFD.
        out += "\xef\xbf\xbd";
        return i + 1;
    }
    out.append(text.substr(i, n));
    return i + n;
}

} // namespace

void appendQuoted(std::string& out, std::string_view text)
{
    out += '"';
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '<':
            case '>':
            case '&':
                appendEscape(out, c);
                break;
            default:
                // The remaining control characters may not appear raw in a JSON string.
                if (c < 0x20) {
                    appendEscape(out, c);
                } else {
                    out += static_cast<char>(c);
                }
            }
            ++i;
            continue;
        }
        i = appendUtf8Sequence(out, text, i);
    }
    out += '"';
}

std::string validUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            out += text[i++];
            continue;
        }
        i = appendUtf8Sequence(out, text, i);
    }
    return out;
}

std::string formatNumber(double value)
{
    if (!std::isfinite(value))
        return "null"; // JSON has no NaN or infinity
    // Also catches negative zero, which would otherwise be written as "-0".
    if (value == 0)
        return "0";
    char buf[64];
    const double magnitude = std::fabs(value);
    // Plain decimals in the everyday range, exponent form only for the very large or small.
    const auto format =
        (magnitude < 1e21 && magnitude >= 1e-6) ? std::chars_format::fixed : std::chars_format::scientific;
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, format);
    if (ec != std::errc())
        return "null";
    std::string text(buf, end);
    if (format == std::chars_format::scientific) {
        // 1e-07 reads more plainly as 1e-7.
        const auto e = text.find('e');
        // to_chars pads the exponent to two digits after its sign, so the padding can only be at e
        // + 2; 1e-10 has '1' there and is left alone.
        if (e != std::string::npos && e + 2 < text.size() && text[e + 2] == '0')
            text.erase(e + 2, 1);
    }
    return text;
}

std::string hostDump(const nlohmann::json& value, int indent)
{
    std::string out;
    dumpValue(out, value, indent, 0);
    return out;
}

std::string hostDumpOrdered(const nlohmann::ordered_json& value, int indent)
{
    std::string out;
    dumpValue(out, value, indent, 0);
    return out;
}

const nlohmann::json* findKey(const nlohmann::json& object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    const auto exact = object.find(std::string(key));
    if (exact != object.end())
        return &*exact;
    // Keys are visited in ascending byte order, so capitals win: with "NAME" and "Name" present,
    // looking up "name" finds "NAME".
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (equalFold(it.key(), key))
            return &it.value();
    }
    return nullptr;
}

} // namespace config
