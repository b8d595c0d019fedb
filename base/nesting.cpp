// Nesting depth of JSON texts and values, without the parser's callbacks and without recursion.
#include "base/nesting.h"

#include <utility>
#include <vector>

namespace base {

int jsonTextNesting(std::string_view text, int limit)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so an escaped quote does not end the string and expose
            // the brackets after it to counting.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > deepest) {
                deepest = depth;
                // With limit 2, the third bracket of "[[[[" returns 3 and the rest is not read.
                if (deepest > limit)
                    return limit + 1;
            }
            break;
        case ']':
        case '}':
            // A stray closer is ignored rather than taking depth below zero: "]][" gives 1, not 0.
            if (depth > 0)
                --depth;
            break;
        default:
            break;
        }
    }
    return deepest;
}

int jsonValueNesting(const nlohmann::json& value, int limit)
{
    int deepest = 0;
    // Holds pointers into value, not copies, each paired with its level. The root starts at 1, so
    // [[]] gives 2.
    std::vector<std::pair<const nlohmann::json*, int>> pending {{&value, 1}};
    while (!pending.empty()) {
        // Copied out before pop_back, since the loop below pushes onto the same vector.
        auto [node, depth] = pending.back();
        pending.pop_back();
        if (depth > deepest) {
            deepest = depth;
            if (deepest > limit)
                return limit + 1;
        }
        if (node->is_structured())
            for (const auto& child : *node)
                pending.emplace_back(&child, depth + 1);
    }
    return deepest;
}

} // namespace base
