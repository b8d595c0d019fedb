// Name comparison in the Finder's order, over UTF-8 texts.
#include "native/dock/finder_order.h"

#include <cstdint>

#include <glib.h>

namespace tabulo::dock {

namespace {

class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}

    bool done() const { return pos_ >= text_.size(); }
    bool atDigit() const { return !done() && text_[pos_] >= '0' && text_[pos_] <= '9'; }

    std::string_view takeDigits()
    {
        size_t start = pos_;
        while (atDigit())
            ++pos_;
        return text_.substr(start, pos_ - start);
    }

    // One code point; an invalid byte stands for itself so that no text is unorderable.
    uint32_t takeCharacter()
    {
        const char* at = text_.data() + pos_;
        gunichar c = g_utf8_get_char_validated(at, static_cast<gssize>(text_.size() - pos_));
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            ++pos_;
            return static_cast<unsigned char>(*at);
        }
        pos_ = static_cast<size_t>(g_utf8_next_char(at) - text_.data());
        return g_unichar_tolower(c);
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

int compareNumbers(std::string_view a, std::string_view b)
{
    while (a.size() > 1 && a.front() == '0')
        a.remove_prefix(1);
    while (b.size() > 1 && b.front() == '0')
        b.remove_prefix(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    int order = a.compare(b);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

} // namespace

int finderCompare(std::string_view a, std::string_view b)
{
    Cursor left(a), right(b);
    while (!left.done() && !right.done()) {
        if (left.atDigit() && right.atDigit()) {
            if (int order = compareNumbers(left.takeDigits(), right.takeDigits()))
                return order;
            continue;
        }
        uint32_t x = left.takeCharacter();
        uint32_t y = right.takeCharacter();
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (left.done() && right.done())
        return 0;
    return left.done() ? -1 : 1;
}

} // namespace tabulo::dock
