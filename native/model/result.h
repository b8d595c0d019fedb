// Error values of the native library: the domain, a code and the text that crosses the bridge.
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace tabulo {

struct Error {
    std::string domain = "Tabulo";
    int code = 0;
    std::string description;
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(int code, std::string description)
{
    return std::unexpected(Error{"Tabulo", code, std::move(description)});
}

} // namespace tabulo
