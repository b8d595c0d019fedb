// Caps the length of texts before they reach a label, so a huge one costs no more to lay out than a screenful.
#pragma once

#include <QString>

namespace tabulo {

// Far more than any label here can show; a wrapped banner of this length fills the window.
inline constexpr qsizetype shownTextLimit = 2000;

// The text itself when short enough, otherwise its start followed by "…", never splitting a character.
inline QString shownText(const QString& text, qsizetype limit = shownTextLimit)
{
    if (text.size() <= limit)
        return text;
    qsizetype cut = limit;
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

} // namespace tabulo
