// Parsing Dock item locations the way the system's URL type reads them.
#include "native/dock/dock_location.h"

#include <cstring>

#include <QStringDecoder>

#include "native/dock/app_files.h"

namespace tabulo::dock {

namespace {

// Turns an item's location text into a file path. Text starting with "file:" is checked character
// by character, stripped of host, query and fragment, and then decoded; other text is decoded as a
// plain path. Both ways go through percentDecode, which accepts its result only if this strict
// UTF-8 check passes.
bool wellFormedUtf8(std::string_view text)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    return !decoder.hasError();
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Characters a URL may carry unescaped.
bool allowedInURL(unsigned char c)
{
    if (c <= 0x20 || c >= 0x7f)
        return false;
    return std::strchr("\"<>\\^`{|}", c) == nullptr;
}

} // namespace

std::optional<std::string> percentDecode(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            result += text[i];
            continue;
        }
        // Both digits must exist: "%4" fails here, while "%41" gives 4 * 16 + 1 = 65, the letter
        // A.
        if (i + 2 >= text.size())
            return std::nullopt;
        int high = hexValue(text[i + 1]);
        int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        result += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // A NUL would cut the path short where the file system reads it.
    if (result.find('\0') != std::string::npos || !wellFormedUtf8(result))
        return std::nullopt;
    return result;
}

std::optional<std::string> dockItemPath(const std::string& urlText)
{
    // A plain path that does not decode, such as "/Apps/100%", is taken literally; a URL with the
    // same flaw is refused.
    if (!urlText.starts_with("file:"))
        return standardizedPath(percentDecode(urlText).value_or(urlText));

    for (unsigned char c : urlText)
        if (!allowedInURL(c))
            return std::nullopt;
    std::string_view rest(urlText);
    rest.remove_prefix(5);
    if (rest.starts_with("//")) {
        // The host is dropped unchecked: "//localhost/A.app" has its next slash at 11, leaving
        // "/A.app".
        auto slash = rest.find('/', 2);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    // Cut before decoding, so an escaped "%23" stays part of a file name instead of starting a
    // fragment.
    if (auto end = rest.find_first_of("?#"); end != std::string_view::npos)
        rest = rest.substr(0, end);
    auto path = percentDecode(rest);
    if (!path)
        return std::nullopt;
    return standardizedPath(*path);
}

} // namespace tabulo::dock
