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

std::string Launcher::target(const AppEntry& entry)
{
    Workspace* workspace = platform_.workspace.get();
    std::error_code ec;
    std::string target;
    if (!entry.path.empty() && std::filesystem::exists(base::pathBytes(entry.path), ec))
        target = entry.path;
    else if (workspace)
        target = workspace->pathForIdentifier(entry.id);
    if (target.empty())
        emit_(errorEvent(base::translated(QT_TRANSLATE_NOOP("Tolvane", "找不到 ")) + entry.name
                         + base::translated(QT_TRANSLATE_NOOP("Tolvane", "，请在设置中移除或重新导入。"))));
    return target;
}

void Launcher::launchNew(const AppEntry& entry, const std::vector<std::string>& files)
{
    Workspace* workspace = platform_.workspace.get();
    const std::string target = this->target(entry);
    if (target.empty() || !workspace)
        return;
    workspace->startApplication(target, files, [emit = emit_](const base::Result<>& started) {
        if (!started)
            emit(
                errorEvent(base::translated(QT_TRANSLATE_NOOP("Tolvane", "打开失败：")) + started.error().description));
    });
}

void Launcher::launch(const AppEntry& entry)
{
    Workspace* workspace = platform_.workspace.get();
    const std::string target = this->target(entry);
    if (target.empty() || !workspace)
        return;
    // The workspace belongs to the controller that owns this launcher, and drops its pending
    // completions with it.
    workspace->openApplication(target, [emit = emit_](const base::Result<>& opened) {
        if (!opened)
            emit(errorEvent(base::translated(QT_TRANSLATE_NOOP("Tolvane", "打开失败：")) + opened.error().description));
    });
}

QIcon Launcher::icon(const AppEntry& entry)
{
    if (auto it = icons_.find(entry.path); it != icons_.end())
        return it->second;
    QIcon image = platform_.workspace ? platform_.workspace->iconForFile(entry.path) : QIcon();
    icons_.emplace(entry.path, image);
    return image;
}

} // namespace tabulo
