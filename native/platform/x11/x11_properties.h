// Text properties as X returns them: 8-bit values, NUL-separated lists.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <xcb/xcb.h>

namespace tabulo::x11 {

// The value of an 8-bit property without its trailing NULs; empty for any other reply or none.
inline std::string propertyText(const xcb_get_property_reply_t* reply)
{
    if (!reply || reply->format != 8)
        return {};
    const int length = xcb_get_property_value_length(reply);
    std::string text(static_cast<const char*>(xcb_get_property_value(reply)), static_cast<size_t>(std::max(0, length)));
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

// The NUL-separated items of a list property such as WM_COMMAND.
inline std::vector<std::string> splitNul(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\0', start);
        if (end == std::string::npos)
            end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

} // namespace tabulo::x11
