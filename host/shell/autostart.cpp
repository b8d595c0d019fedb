// Open at login as an XDG autostart entry.
#include "host/shell/autostart.h"
#include "base/i18n.h"

#include <cstdlib>

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace host {

namespace {
constexpr const char* entryName = "tolvane.desktop";

// A string value: only the backslash is escaped (control characters never get this far).
std::string desktopStringValue(const std::string& text)
{
    std::string value;
    for (char c : text) {
        if (c == '\\')
            value += '\\';
        value += c;
    }
    return value;
}
} // namespace

std::optional<std::string> desktopExecValue(const std::string& path)
{
    // Exec arguments containing reserved characters are double-quoted, with ", `, $ and the
    // backslash escaped by a backslash inside the quotes; the string-value rules then double each
    // backslash.
    static const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
    bool needsQuotes = path.empty();
    for (unsigned char c : path) {
        if (c < 0x20 || c == 0x7f)
            return std::nullopt;
        if (reserved.find(char(c)) != std::string::npos)
            needsQuotes = true;
    }
    std::string arg;
    if (needsQuotes) {
        arg += '"';
        for (char c : path) {
            if (c == '"' || c == '`' || c == '$' || c == '\\')
                arg += '\\';
            arg += c;
        }
        arg += '"';
    } else {
        arg = path;
    }
    std::string value;
    for (char c : arg) {
        if (c == '\\')
            value += "\\\\";
        else if (c == '%')
            value += "%%";
        else
            value += c;
    }
    return value;
}

Autostart::Autostart(std::string directory, std::string executable)
    : directory_(std::move(directory))
    , executable_(std::move(executable))
{
}

std::string Autostart::defaultDirectory()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg == '/')
        return std::string(xdg) + "/autostart";
    return QDir::homePath().toStdString() + "/.config/autostart";
}

std::string Autostart::entryPath() const { return directory_ + "/" + entryName; }

bool Autostart::enabled() const
{
    const QString path = QString::fromStdString(entryPath());
    if (!QFile::exists(path))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The keys that can switch an entry off, and Exec: an entry left by a copy of the program
    // elsewhere (an older build, a moved bundle) would not start this one.
    const auto ownExec = desktopExecValue(executable_);
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false"))
            return false;
        if (key == "Exec" && !executable_.empty() && (!ownExec || value.toStdString() != *ownExec))
            return false;
    }
    return true;
}

base::Result<> Autostart::setEnabled(bool enabled)
{
    const QString path = QString::fromStdString(entryPath());
    if (!enabled) {
        if (QFile::exists(path) && !QFile::remove(path))
            return base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "无法删除自启项：")) + path.toStdString());
        return {};
    }
    const auto exec = desktopExecValue(executable_);
    if (!exec)
        return base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "应用路径无法写入自启项：")) + executable_);
    if (!QDir().mkpath(QString::fromStdString(directory_)))
        return base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "无法创建目录：")) + directory_);
    const std::string text = "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=砚舟\n"
                             "Name[en]=Tolvane\n"
                             // Once the program is removed, desktops skip the entry instead of failing to start it.
                             "TryExec="
        + desktopStringValue(executable_)
        + "\n"
          "Exec="
        + *exec
        + "\n"
          "Terminal=false\n"
          "X-GNOME-Autostart-enabled=true\n";
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "无法写入自启项 ")) + path.toStdString() + "："
                          + file.errorString().toStdString());
    file.write(text.data(), qint64(text.size()));
    if (!file.commit())
        return base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "无法写入自启项 ")) + path.toStdString() + "："
                          + file.errorString().toStdString());
    return {};
}

} // namespace host
