// Argument readers shared by every command.
#include "native/core/arguments.h"

#include "native/model/json_number.h"

namespace tabulo {
namespace {

// Each reader looks its key up through member() and checks the JSON type before converting, so a
// missing key, a wrong type and arguments that are no object all give nullopt. The returned
// pointer points into `args` and lasts no longer than it.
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
    // Without this check get<bool>() would throw on another type; 1 or "true" counts as absent.
    if (!value || !value->is_boolean())
        return std::nullopt;
    return value->get<bool>();
}

std::optional<int64_t> integerArgument(const nlohmann::json& args, std::string_view key)
{
    const nlohmann::json* value = member(args, key);
    return value ? integerValue(*value) : std::nullopt;
}

std::optional<std::string> textArgument(const nlohmann::json& args, std::string_view key)
{
    const nlohmann::json* value = member(args, key);
    // An empty string is still a value, not an absent one.
    if (!value || !value->is_string())
        return std::nullopt;
    return value->get<std::string>();
}

} // namespace tabulo
