// Text from outside the program (file names, window properties, /proc, bus strings) is bytes;
// it becomes valid UTF-8 where it enters, so that no later JSON text can fail on it.
#pragma once

#include <string>
#include <string_view>

namespace base {

bool isValidUtf8(std::string_view bytes);

// For texts only shown or compared: each invalid sequence becomes U+FFFD.
std::string validUtf8(std::string_view bytes);

// For a path (or a name taken from one) that will be opened again: each byte of an invalid
// sequence becomes U+EF80 + (byte - 0x80), a private-use character, and so does each byte of a
// private-use character of that range already in the name, so pathBytes gives the bytes back
// exactly. A valid path without such characters is unchanged.
std::string pathText(std::string_view bytes);
// The bytes pathText was given; any other valid text unchanged.
std::string pathBytes(std::string_view text);

} // namespace base
