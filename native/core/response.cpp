// The library's JSON writer.
#include "native/core/response.h"

#include <cmath>
#include <vector>

namespace tabulo {
namespace {

// nlohmann writes NaN and infinity as null without complaint, so they are looked for first.
// Iterative: a deep value must not exhaust the stack.
bool representable(const nlohmann::json& root)
{
    std::vector<const nlohmann::json*> pending{&root};
    while (!pending.empty()) {
        const nlohmann::json* value = pending.back();
        pending.pop_back();
        switch (value->type()) {
        case nlohmann::json::value_t::number_float:
            if (!std::isfinite(value->get<double>()))
                return false;
            break;
        case nlohmann::json::value_t::binary:
        case nlohmann::json::value_t::discarded:
            return false;
        case nlohmann::json::value_t::object:
        case nlohmann::json::value_t::array:
            for (const auto& child : *value)
                pending.push_back(&child);
            break;
        default:
            break;
        }
    }
    return true;
}

} // namespace

std::optional<std::string> encodeResponse(const nlohmann::json& response)
{
    if (!representable(response))
        return std::nullopt;
    std::string compact;
    try {
        // Object keys are already ascending: nlohmann keeps them in an ordered map.
        compact = response.dump();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    // Outside strings a JSON text never holds '/', so escaping every one is exact.
    std::string text;
    text.reserve(compact.size() + 8);
    for (char c : compact) {
        if (c == '/')
            text += '\\';
        text += c;
    }
    return text;
}

std::string validUtf8(const std::string& text)
{
    const std::string quoted = nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return nlohmann::json::parse(quoted).get<std::string>();
}

} // namespace tabulo
