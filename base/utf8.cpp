// UTF-8 validation and the two ways outside bytes become text.
#include "base/utf8.h"

namespace base {
namespace {

// Length of the valid sequence at `i` (RFC 3629: no overlong forms, no surrogates, nothing
// above U+10FFFF), or 0 when the bytes there are not one.
size_t sequenceLength(std::string_view s, size_t i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(i);
    if (b < 0x80)
        return 1;
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        if (b == 0xE0)
            low = 0xA0;
        else if (b == 0xED)
            high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        if (b == 0xF0)
            low = 0x90;
        else if (b == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (i + length > s.size())
        return 0;
    if (byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    return length;
}

// U+EF80..U+EFFF: EE BE 80..BF and EE BF 80..BF.
bool isByteCharacter(std::string_view s, size_t i)
{
    return i + 2 < s.size() && static_cast<unsigned char>(s[i]) == 0xEE
        && (static_cast<unsigned char>(s[i + 1]) & 0xFE) == 0xBE
        && (static_cast<unsigned char>(s[i + 2]) & 0xC0) == 0x80;
}

void appendByteCharacter(std::string& out, unsigned char b)
{
    const unsigned code = 0xEF00u + b;
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
}

} // namespace

bool isValidUtf8(std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size();) {
        const size_t n = sequenceLength(bytes, i);
        if (!n)
            return false;
        i += n;
    }
    return true;
}

std::string validUtf8(std::string_view bytes)
{
    if (isValidUtf8(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    for (size_t i = 0; i < bytes.size();) {
        if (const size_t n = sequenceLength(bytes, i)) {
            out.append(bytes.substr(i, n));
            i += n;
            continue;
        }
        out += "\xEF\xBF\xBD";
        // One replacement per maximal invalid stretch that starts a sequence: skip its
        // continuation bytes too.
        ++i;
        while (i < bytes.size() && (static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80)
            ++i;
    }
    return out;
}

std::string pathText(std::string_view bytes)
{
    bool plain = true;
    for (size_t i = 0; i < bytes.size() && plain;) {
        const size_t n = sequenceLength(bytes, i);
        plain = n && !isByteCharacter(bytes, i);
        i += n ? n : 1;
    }
    if (plain)
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() * 2);
    for (size_t i = 0; i < bytes.size();) {
        const size_t n = sequenceLength(bytes, i);
        if (n && !isByteCharacter(bytes, i)) {
            out.append(bytes.substr(i, n));
            i += n;
            continue;
        }
        const size_t raw = n ? n : 1;
        for (size_t k = 0; k < raw; ++k)
            appendByteCharacter(out, static_cast<unsigned char>(bytes[i + k]));
        i += raw;
    }
    return out;
}

std::string pathBytes(std::string_view text)
{
    if (text.find('\xEE') == std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (isByteCharacter(text, i)) {
            const unsigned code = ((static_cast<unsigned char>(text[i + 1]) & 0x3F) << 6)
                | (static_cast<unsigned char>(text[i + 2]) & 0x3F);
            // The low 12 bits of U+EF80..U+EFFF run from 0xF80 to 0xFFF: the byte is that less 0xF00.
            out += static_cast<char>(code - 0xF00);
            i += 3;
        } else {
            out += text[i++];
        }
    }
    return out;
}

} // namespace base
