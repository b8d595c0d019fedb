// Reading the preferences file with its defaults, migration and validation; the atomic save.
#include "config/preferences.h"

#include "base/file_io.h"
#include "base/nesting.h"
#include "config/json_text.h"
#include "config/preferences_json.h"
#include "config/preferences_sax.h"

namespace config {
namespace {

// Takes the bytes so that they are gone before the parsed value is decoded into the record.
Status parseBytes(std::string bytes, nlohmann::json& out, DecodedLists& lists) {
    // Measured on the text, so the parser never builds anything nested too deeply to copy or
    // write back, and without its per-value callbacks, which cost more than the parse itself.
    if (base::jsonTextNesting(bytes, base::maxJsonNesting) > base::maxJsonNesting) return "json: exceeded max depth";
    try {
        // Stray bytes in a hand-edited file read as U+FFFD instead of failing the whole file.
        std::string text = validUtf8(bytes);
        bytes = std::string();
        parseWithLists(text, out, lists);
        return {};
    } catch (const nlohmann::json::exception& e) {
        return e.what();
    }
}

} // namespace

std::pair<Preferences, Status> Load(const std::string& path) {
    Preferences p = Default();
    // Temporary files of saves that were cut short are never read; they only take space.
    base::removeStaleTemporaries(path);
    base::FileRead file = base::readRegularFile(path);
    if (file.status == base::ReadStatus::missing) return {p, {}};
    if (file.status != base::ReadStatus::ok) return {p, file.describe(path)};

    nlohmann::json raw;
    DecodedLists lists;
    Status err = parseBytes(std::move(file.bytes), raw, lists);
    if (err.empty()) err = decodePreferences(raw, p, &lists);
    // Restoring writes the backup into the Dock's file, whose reader refuses deeper nesting:
    // such a backup could never be restored.
    if (err.empty() && p.DockBackup && base::jsonValueNesting(*p.DockBackup, base::maxPlistNesting) > base::maxPlistNesting)
        err = "json: dockBackup nested deeper than " + std::to_string(base::maxPlistNesting) + " levels";
    if (!err.empty()) return {Default(), "配置文件无法读取，原文件已保留：" + err};

    // Files from before the flag existed kept the Dock hidden whenever a backup existed.
    const bool flagPresent = raw.is_object() && raw.contains("dockPersistent");
    if (!flagPresent && p.DockBackup) p.DockPersistent = true;
    if (p.DockPersistent && !p.DockBackup) return {p, "Dock 隐藏缺少原设置备份，已停止加载以保留恢复能力"};
    if (p.Version != 1) return {p, "不支持配置版本 " + std::to_string(p.Version)};

    if (p.MaxIcons < 2 || p.MaxIcons > 12) p.MaxIcons = 5;
    for (auto& app : p.Pinned) {
        if (app.Policy != "always" && app.Policy != "running") app.Policy = "auto";
    }
    return {p, {}};
}

Status Save(const std::string& path, const Preferences& p) {
    const std::string bytes = Encode(p, 2);
    base::removeStaleTemporaries(path);
    return base::writeFileAtomically(path, bytes, {.mode = 0600});
}

} // namespace config
