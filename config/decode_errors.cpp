// The wording of decoding errors shared by the preferences file and the host's records.
#include "config/decode_errors.h"
#include "base/i18n.h"

#include "base/json_number.h"
#include "config/json_text.h"

namespace config {
namespace {

// Long texts are cut on a character boundary; the start is enough to find the value.
constexpr std::size_t shownTextBytes = 40;

std::string shortText(const std::string& text)
{
    if (text.size() <= shownTextBytes)
        return hostDump(text);
    std::size_t cut = shownTextBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80)
        --cut;
    std::string shown = hostDump(text.substr(0, cut));
    shown.insert(shown.size() - 1, "…");
    return shown;
}

} // namespace

std::string describeValue(const nlohmann::json& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::boolean:
        return base::translated(QT_TRANSLATE_NOOP("Tolvane", "布尔值 ")) + value.dump();
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
        return base::translated(QT_TRANSLATE_NOOP("Tolvane", "数字 ")) + value.dump();
    case nlohmann::json::value_t::string:
        return base::translated(QT_TRANSLATE_NOOP("Tolvane", "文本 ")) + shortText(value.get_ref<const std::string&>());
    case nlohmann::json::value_t::array:
        return base::translated(QT_TRANSLATE_NOOP("Tolvane", "列表"));
    case nlohmann::json::value_t::object:
        return base::translated(QT_TRANSLATE_NOOP("Tolvane", "对象"));
    default:
        return "null";
    }
}

std::string wrongType(std::string_view key, std::string_view expected, const nlohmann::json& got)
{
    // A key in Latin letters stands apart from the Chinese that follows; a Chinese one does not.
    const bool latin = !key.empty() && static_cast<unsigned char>(key.back()) < 0x80;
    return std::string(key)
        + (latin ? base::translated(QT_TRANSLATE_NOOP("Tolvane", " 应为"))
                 : base::translated(QT_TRANSLATE_NOOP("Tolvane", "应为")))
        + std::string(expected) + base::translated(QT_TRANSLATE_NOOP("Tolvane", "，实际为")) + describeValue(got);
}

std::string notAnInteger(std::string_view key, const nlohmann::json& got)
{
    const auto reading = base::readInteger(got).reading;
    const bool outOfRange = reading == base::IntegerReading::AboveRange || reading == base::IntegerReading::BelowRange;
    return wrongType(key,
                     outOfRange ? base::translated(QT_TRANSLATE_NOOP("Tolvane", "整数（64 位范围内）"))
                                : base::translated(QT_TRANSLATE_NOOP("Tolvane", "整数")),
                     got);
}

std::string syntaxError(std::string_view text, std::size_t byteOffset)
{
    // The parser counts from 1 and may point one past the end when the text stops early.
    const std::size_t end = std::min(byteOffset > 0 ? byteOffset - 1 : 0, text.size());
    std::size_t line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    // Columns count characters, not bytes, so a line of Chinese names the column one sees.
    std::size_t column = 1;
    for (std::size_t i = lineStart; i < end; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xc0) != 0x80)
            ++column;
    if (byteOffset > text.size())
        return base::translated(QT_TRANSLATE_NOOP("Tolvane", "在第 ")) + std::to_string(line)
            + base::translated(QT_TRANSLATE_NOOP("Tolvane", " 行第 ")) + std::to_string(column)
            + base::translated(QT_TRANSLATE_NOOP("Tolvane", " 列意外结束，不是完整的 JSON"));
    return base::translated(QT_TRANSLATE_NOOP("Tolvane", "第 ")) + std::to_string(line)
        + base::translated(QT_TRANSLATE_NOOP("Tolvane", " 行第 ")) + std::to_string(column)
        + base::translated(QT_TRANSLATE_NOOP("Tolvane", " 列不是有效的 JSON"));
}

} // namespace config
