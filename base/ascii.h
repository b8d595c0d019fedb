// Letter case folded by ASCII alone: identifiers, keys and class names are not words of a language,
// and the C library's folding follows the locale (under Turkish, "I" does not fold to "i").
#pragma once

#include <string>
#include <string_view>

namespace base {

constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string asciiFolded(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = asciiLower(c);
    return out;
}

constexpr bool asciiEqualFolded(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

} // namespace base
