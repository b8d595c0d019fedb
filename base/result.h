// Failures as values, for both programs: a result carries its value or an error with its text.
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace base {

// Only `description` is shown to the user or crosses the bridge; the library also sets a code.
struct Error {
    std::string domain = "Tabulo";
    int code = 0;
    std::string description;
};

template <class T = void>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string description, int code = 0)
{
    return std::unexpected(Error {"Tabulo", code, std::move(description)});
}

} // namespace base
