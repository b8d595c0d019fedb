// Argument readers shared by every command.
#include "native/core/arguments.h"

#include <cmath>

namespace tabulo {
namespace {

const nlohmann::json* member(const nlohmann::json& args, std::string_view key)
{
    if (!args.is_object())
        return nullptr;
    auto it = args.find(key);
    return it == args.end() ? nullptr : &*it;
}

} // namespace

std::optional<bool> booleanArgument(const nlohmann::json& args, std::string_view key)
{
    const nlohmann::json* value = member(args, key);
    if (!value || !value->is_boolean())
        return std::nullopt;
    return value->get<bool>();
}

std::optional<int64_t> integerArgument(const nlohmann::json& args, std::string_view key)
{
    const nlohmann::json* value = member(args, key);
    if (!value)
        return std::nullopt;
    if (value->is_number_integer() && !value->is_number_unsigned())
        return value->get<int64_t>();
    if (value->is_number_unsigned()) {
        const uint64_t n = value->get<uint64_t>();
        if (n > static_cast<uint64_t>(INT64_MAX))
            return std::nullopt;
        return static_cast<int64_t>(n);
    }
    if (value->is_number_float()) {
        const double d = value->get<double>();
        // 2^63 itself is out of range; every double below it converts exactly.
        if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            return std::nullopt;
        return static_cast<int64_t>(d);
    }
    return std::nullopt;
}

std::optional<std::string> textArgument(const nlohmann::json& args, std::string_view key)
{
    const nlohmann::json* value = member(args, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return value->get<std::string>();
}

} // namespace tabulo
