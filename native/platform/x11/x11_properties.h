// Text properties as X returns them: 8-bit values (lists of them split with splitNul), and the
// texts made of them.
#pragma once

#include <algorithm>
#include <string>

#include <xcb/xcb.h>

#include "base/utf8.h"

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

// A window's bytes as text. A STRING property is Latin-1 by the ICCCM, but many programs put
// UTF-8 there: valid UTF-8 is taken as it is, anything else of that type as Latin-1, and any
// other invalid sequence becomes U+FFFD.
inline std::string textOf(std::string_view bytes, xcb_atom_t type)
{
    if (type != XCB_ATOM_STRING || base::isValidUtf8(bytes))
        return base::validUtf8(bytes);
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            text += c;
        } else {
            text += static_cast<char>(0xC0 | (b >> 6));
            text += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return text;
}

inline std::string propertyString(const xcb_get_property_reply_t* reply)
{
    return reply ? textOf(propertyText(reply), reply->type) : std::string();
}

} // namespace tabulo::x11
