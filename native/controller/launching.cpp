// Launching and activating applications, and their icons.
#include "native/controller/launching.h"

#include <filesystem>

#include "base/i18n.h"
#include "base/utf8.h"
#include "native/controller/controller_platform.h"

namespace tabulo {

Launcher::Launcher(const ControllerPlatform& platform, EventSink emit)
    : platform_(platform)
    , emit_(std::move(emit))
{
}

void Launcher::resolve(const AppEntry& entry, std::function<void(const std::string& target)> then)
{
    Workspace* workspace = platform_.workspace.get();
    std::error_code ec;
    const bool here = !entry.path.empty() && std::filesystem::exists(base::pathBytes(entry.path), ec);
    if (workspace && !here) {
        // An identifier is looked up once the installed applications are known, never in an
        // index not yet read. The workspace drops this with the controller that owns both.
        workspace->whenApplicationsKnown([this, entry, then = std::move(then), alive = std::weak_ptr<int>(alive_)] {
            if (alive.lock())
                found(entry, platform_.workspace ? platform_.workspace->pathForIdentifier(entry.id) : std::string(),
                      then);
        });
        return;
    }
    found(entry, here ? entry.path : std::string(), then);
}

void Launcher::found(const AppEntry& entry, const std::string& target,
                     const std::function<void(const std::string& target)>& then)
{
    if (target.empty()) {
        emit_(errorEvent(base::translated(QT_TRANSLATE_NOOP("Tolvane", "找不到 ")) + entry.name
                         + base::translated(QT_TRANSLATE_NOOP("Tolvane", "，请在设置中移除或重新导入。"))));
        return;
    }
    if (platform_.workspace)
        then(target);
}

void Launcher::launchNew(const AppEntry& entry, const std::vector<std::string>& files)
{
    resolve(entry, [this, files](const std::string& target) {
        platform_.workspace->startApplication(target, files, [emit = emit_](const base::Result<>& started) {
            if (!started)
                emit(errorEvent(base::translated(QT_TRANSLATE_NOOP("Tolvane", "打开失败："))
                                + started.error().description));
        });
    });
}

void Launcher::launch(const AppEntry& entry)
{
    resolve(entry, [this](const std::string& target) {
        // The workspace belongs to the controller that owns this launcher, and drops its pending
        // completions with it.
        platform_.workspace->openApplication(target, [emit = emit_](const base::Result<>& opened) {
            if (!opened)
                emit(errorEvent(base::translated(QT_TRANSLATE_NOOP("Tolvane", "打开失败："))
                                + opened.error().description));
        });
    });
}

void Launcher::forgetIcons() { icons_.clear(); }

QIcon Launcher::icon(const AppEntry& entry)
{
    if (auto it = icons_.find(entry.path); it != icons_.end())
        return it->second;
    QIcon image = platform_.workspace ? platform_.workspace->iconForFile(entry.path) : QIcon();
    icons_.emplace(entry.path, image);
    return image;
}

} // namespace tabulo
