// The library's JSON writer.
#include "native/core/response.h"

#include <cmath>
#include <vector>

namespace tabulo {
namespace {

// nlohmann writes NaN and infinity as null without complaint, so they are looked for first.
// Invalid UTF-8 is not among them: it is mended where it enters, and any that slips past is
// written as U+FFFD rather than costing the whole reply (a drained event queue with it).
// Iterative: a deep value must not exhaust the stack.
bool representable(const nlohmann::json& root)
{
    std::vector<const nlohmann::json*> pending {&root};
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

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Compact text with every '/' escaped and integral numbers without a fraction ("35", not
// "35.0": the shortest text that reads back to the same value); false when JSON cannot
// represent the value. Outside strings a JSON text never holds '/', so escaping every one is
// exact; nlohmann adds ".0" only to a number written without point or exponent.
bool appendEncoded(std::string& out, const nlohmann::json& value)
{
    if (!representable(value))
        return false;
    std::string compact;
    try {
        // Object keys are already ascending: nlohmann keeps them in an ordered map.
        compact = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    out.reserve(out.size() + compact.size() + 8);
    bool inString = false;
    bool escaped = false;
    for (size_t i = 0; i < compact.size(); ++i) {
        const char c = compact[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '.' && i > 0 && isDigit(compact[i - 1]) && i + 1 < compact.size() && compact[i + 1] == '0'
                   && (i + 2 == compact.size() || !isDigit(compact[i + 2]))) {
            ++i; // drops ".0"
            continue;
        }
        if (c == '/')
            out += '\\';
        out += c;
    }
    return true;
}

} // namespace

std::optional<std::string> encodeResponse(const nlohmann::json& response)
{
    std::string text;
    if (!appendEncoded(text, response))
        return std::nullopt;
    return text;
}

std::optional<std::string> encodeSuccess(const nlohmann::json& data)
{
    std::string text = R"({"data":)";
    if (!appendEncoded(text, data))
        return std::nullopt;
    text += R"(,"ok":true})";
    return text;
}

std::optional<std::string> encodeFailure(const std::string& description)
{
    std::string text = R"({"error":)";
    if (!appendEncoded(text, description))
        return std::nullopt;
    text += R"(,"ok":false})";
    return text;
}

} // namespace tabulo
