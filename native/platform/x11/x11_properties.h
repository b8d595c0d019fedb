// Text properties as X returns them: 8-bit values (lists of them split with splitNul).
#pragma once

#include <algorithm>
#include <string>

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

} // namespace tabulo::x11
