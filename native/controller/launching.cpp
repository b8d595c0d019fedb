// Launching and activating applications, and their icons.
#include "native/controller/launching.h"

#include <filesystem>

#include "base/i18n.h"
#include "native/controller/controller_platform.h"

namespace tabulo {

Launcher::Launcher(const ControllerPlatform& platform, EventSink emit)
    : platform_(platform)
    , emit_(std::move(emit))
{
}

void Launcher::launch(const AppEntry& entry)
{
    Workspace* workspace = platform_.workspace.get();
    std::error_code ec;
    if (workspace && (entry.path.empty() || !std::filesystem::exists(entry.path, ec))) {
        // An identifier is looked up once the installed applications are known, never in an
        // index not yet read. The workspace drops this with the controller that owns both.
        workspace->whenApplicationsKnown([this, entry, alive = std::weak_ptr<int>(alive_)] {
            if (alive.lock())
                open(entry, platform_.workspace ? platform_.workspace->pathForIdentifier(entry.id) : std::string());
        });
        return;
    }
    open(entry, std::filesystem::exists(entry.path, ec) ? entry.path : std::string());
}

void Launcher::open(const AppEntry& entry, const std::string& target)
{
    Workspace* workspace = platform_.workspace.get();
    if (target.empty()) {
        emit_(errorEvent(base::translated(QT_TRANSLATE_NOOP("Tolvane", "找不到 ")) + entry.name
                         + base::translated(QT_TRANSLATE_NOOP("Tolvane", "，请在设置中移除或重新导入。"))));
        return;
    }
    if (!workspace)
        return;
    // The workspace belongs to the controller that owns this launcher, and drops its pending
    // completions with it.
    workspace->openApplication(target, [emit = emit_](const base::Result<>& opened) {
        if (!opened)
            emit(errorEvent(base::translated(QT_TRANSLATE_NOOP("Tolvane", "打开失败：")) + opened.error().description));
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
