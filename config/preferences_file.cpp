// Reading the preferences file with its defaults, migration and validation; the atomic save.
#include "base/i18n.h"
#include "config/preferences.h"

#include <cerrno>
#include <cstring>

#include "base/file_io.h"
#include "base/nesting.h"
#include "config/decode_errors.h"
#include "config/json_text.h"
#include "config/preferences_json.h"
#include "config/preferences_sax.h"

namespace config {
namespace {

// The reason a file could not be read, naming it; the system's own words for the system's errors.
std::string readFailure(const base::Error& error, const std::string& path)
{
    switch (error.code) {
    case EISDIR:
        return base::translated(QT_TRANSLATE_NOOP("Tolvane", "配置文件 ")) + path
            + base::translated(QT_TRANSLATE_NOOP("Tolvane", " 是一个文件夹，应为文件"));
    case base::notRegularFile:
        return base::translated(QT_TRANSLATE_NOOP("Tolvane", "配置文件 ")) + path
            + base::translated(QT_TRANSLATE_NOOP("Tolvane", " 不是普通文件"));
    case EFBIG:
        return base::translated(QT_TRANSLATE_NOOP("Tolvane", "配置文件 ")) + path
            + base::translated(QT_TRANSLATE_NOOP("Tolvane", " 超过 ")) + std::to_string(base::maxFileBytes >> 20)
            + base::translated(QT_TRANSLATE_NOOP("Tolvane", " MiB，不像是配置文件"));
    default:
        return base::translated(QT_TRANSLATE_NOOP("Tolvane", "无法读取配置文件 ")) + path + "："
            + std::strerror(error.code);
    }
}

// Takes the bytes so that they are gone before the parsed value is decoded into the record.
base::Result<> parseBytes(std::string bytes, nlohmann::json& out, DecodedLists& lists)
{
    // Measured on the text, so the parser never builds anything nested too deeply to copy or
    // write back, and without its per-value callbacks, which cost more than the parse itself.
    if (base::jsonTextNesting(bytes, base::maxJsonNesting) > base::maxJsonNesting)
        return base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "嵌套超过 "))
                          + std::to_string(base::maxJsonNesting)
                          + base::translated(QT_TRANSLATE_NOOP("Tolvane", " 层")));
    // The parser takes a NUL for the end of the text, which would drop whatever follows it.
    if (const auto nul = bytes.find('\0'); nul != std::string::npos)
        return base::fail(syntaxError(bytes, nul + 1));
    // Stray bytes in a hand-edited file read as U+FFFD instead of failing the whole file.
    std::string text = validUtf8(bytes);
    bytes = std::string();
    try {
        parseWithLists(text, out, lists);
        return {};
    } catch (const nlohmann::json::parse_error& e) {
        return base::fail(syntaxError(text, e.byte));
    } catch (const nlohmann::json::exception&) {
        return base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "不是有效的 JSON")));
    }
}

} // namespace

base::Result<Preferences> Load(const std::string& path)
{
    Preferences p = Default();
    // Temporary files of saves that were cut short are never read; they only take space.
    base::removeStaleTemporaries(path);
    base::Result<std::string> file = base::readRegularFile(path);
    if (!file && file.error().code == ENOENT)
        return p;
    if (!file)
        return base::fail(readFailure(file.error(), path));

    nlohmann::json raw;
    DecodedLists lists;
    base::Result<> read = parseBytes(std::move(*file), raw, lists);
    if (read)
        read = decodePreferences(raw, p, &lists);
    // Restoring writes the backup into the Dock's file, whose reader refuses deeper nesting:
    // such a backup could never be restored.
    if (read && p.DockBackup && base::jsonValueNesting(*p.DockBackup, base::maxPlistNesting) > base::maxPlistNesting)
        read = base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "dockBackup 嵌套超过 "))
                          + std::to_string(base::maxPlistNesting)
                          + base::translated(QT_TRANSLATE_NOOP("Tolvane", " 层，无法写回 Dock")));
    if (!read)
        return base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "配置文件无法读取，原文件已保留：")) + path
                          + "：" + read.error().description);

    // Files from before the flag existed kept the Dock hidden whenever a backup existed.
    const bool flagPresent = raw.is_object() && raw.contains("dockPersistent");
    if (!flagPresent && p.DockBackup)
        p.DockPersistent = true;
    if (p.DockPersistent && !p.DockBackup)
        return base::fail(
            base::translated(QT_TRANSLATE_NOOP("Tolvane", "Dock 隐藏缺少原设置备份，已停止加载以保留恢复能力")));
    if (p.Version != 1)
        return base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "不支持配置版本 "))
                          + std::to_string(p.Version));

    if (p.MaxIcons < 2 || p.MaxIcons > 12)
        p.MaxIcons = 5;
    // Whether the text names a key the desktop can grab is the host's to judge when it registers.
    if (p.StripShortcut.empty())
        p.StripShortcut = defaultStripShortcut;
    for (auto& app : p.Pinned) {
        if (app.Policy != "always" && app.Policy != "running")
            app.Policy = "auto";
    }
    return p;
}

base::Result<> Save(const std::string& path, const Preferences& p)
{
    const std::string bytes = encode(p, 2);
    base::removeStaleTemporaries(path);
    return base::writeFileAtomically(path, bytes, {.mode = 0600});
}

} // namespace config
