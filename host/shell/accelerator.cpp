// Accelerator texts as Qt key combinations.
#include "host/shell/accelerator.h"

#include <QKeySequence>
#include <QString>
#include <QStringList>

namespace host {

std::optional<QKeyCombination> parseAccelerator(const std::string& accelerator)
{
    const QStringList parts = QString::fromStdString(accelerator).split(u'+');
    if (parts.isEmpty())
        return std::nullopt;
    Qt::KeyboardModifiers mods;
    // Stops before the last part, which is the key. A lone "F5" therefore skips the loop and has
    // no modifiers.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QString m = parts[i].trimmed().toLower();
        // There is no Command key here: every Command spelling means Control.
        if (m == "commandorcontrol" || m == "cmdorctrl" || m == "command" || m == "cmd" || m == "control"
            || m == "ctrl")
            mods |= Qt::ControlModifier;
        else if (m == "alt" || m == "option")
            mods |= Qt::AltModifier;
        else if (m == "shift")
            mods |= Qt::ShiftModifier;
        else if (m == "super" || m == "meta")
            mods |= Qt::MetaModifier;
        else
            return std::nullopt;
    }
    const QString keyText = parts.back().trimmed();
    // Catches an empty accelerator, which splits into one empty part, and a text ending in a plus,
    // such as "Ctrl+".
    if (keyText.isEmpty())
        return std::nullopt;
    const QKeySequence seq(keyText, QKeySequence::PortableText);
    // Qt can read a comma-separated text as several key presses, so exactly one is required, known
    // to Qt and without modifiers of its own.
    if (seq.count() != 1 || seq[0].keyboardModifiers() != Qt::NoModifier || seq[0].key() == Qt::Key_unknown)
        return std::nullopt;
    return QKeyCombination(mods, seq[0].key());
}

} // namespace host
