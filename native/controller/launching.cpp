// Launching and activating applications, their icons, the icon context menu and the all-applications menu.
#include <algorithm>
#include "base/i18n.h"
#include <filesystem>

#include <QAction>
#include <QMenu>
#include <QPointer>

#include "native/controller/controller_impl.h"
#include "native/platform/appearance.h"
#include "native/strip/brand.h"

namespace tabulo {
namespace {

// The represented object of a menu item: the entry's dictionary, carried as its JSON text.
QVariant represented(const AppEntry& entry) { return QString::fromStdString(entry.toJson().dump()); }

nlohmann::json representedObject(const QAction* action)
{
    if (!action || !action->data().canConvert<QString>())
        return nullptr;
    return nlohmann::json::parse(action->data().toString().toStdString(), nullptr, false);
}

} // namespace

const RunningApp* NativeController::Impl::runningMatch(const AppEntry& entry) const
{
    return firstRunningMatch(running, entry);
}

std::optional<StripRunningApp> NativeController::Impl::appRunning(const AppEntry& entry)
{
    const RunningApp* app = runningMatch(entry);
    if (!app)
        return std::nullopt;
    const int32_t active = platform.workspace ? platform.workspace->activeProcess() : 0;
    return StripRunningApp {active != 0 && active == app->processIdentifier};
}

void NativeController::Impl::launchEntry(const AppEntry& entry)
{
    lastAction = "launch:" + entry.id;
    closeCard();
    std::error_code ec;
    std::string target;
    if (!entry.path.empty() && std::filesystem::exists(entry.path, ec))
        target = entry.path;
    else if (platform.workspace)
        target = platform.workspace->pathForIdentifier(entry.id);
    if (target.empty()) {
        emitError(base::translated(QT_TRANSLATE_NOOP("Tolvane", "找不到 ")) + entry.name + base::translated(QT_TRANSLATE_NOOP("Tolvane", "，请在设置中移除或重新导入。")));
        return;
    }
    if (!platform.workspace)
        return;
    // The workspace outlives no controller: it belongs to this one, and drops its pending
    // completions with it.
    platform.workspace->openApplication(target, [this](const std::string& error) {
        if (!error.empty())
            emitError(base::translated(QT_TRANSLATE_NOOP("Tolvane", "打开失败：")) + error);
    });
}

QIcon NativeController::Impl::icon(const AppEntry& entry)
{
    if (auto it = images.find(entry.path); it != images.end())
        return it->second;
    QIcon image = platform.workspace ? platform.workspace->iconForFile(entry.path) : QIcon();
    images.emplace(entry.path, image);
    return image;
}

std::unique_ptr<QMenu> NativeController::Impl::buildContextMenu(const AppEntry& entry)
{
    closeCard();
    auto built = std::make_unique<QMenu>();
    const bool isPinned = std::any_of(pinnedEntries.begin(), pinnedEntries.end(), [&](const AppEntry& p) { return p.id == entry.id; });
    struct Item {
        QString title;
        void (Impl::*action)(const nlohmann::json&);
    };
    const Item items[] = {
        {base::qtr(QT_TRANSLATE_NOOP("Tolvane", "打开 / 切换")), &Impl::menuLaunch},
        {isPinned ? base::qtr(QT_TRANSLATE_NOOP("Tolvane", "取消固定")) : base::qtr(QT_TRANSLATE_NOOP("Tolvane", "固定到应用栏")), &Impl::pinAction},
        {base::qtr(QT_TRANSLATE_NOOP("Tolvane", "在文件管理器中显示")), &Impl::revealAction},
    };
    for (const auto& choice : items) {
        QAction* action = built->addAction(choice.title);
        action->setData(represented(entry));
        const auto method = choice.action;
        QObject::connect(action, &QAction::triggered, built.get(), [this, action, method] { (this->*method)(representedObject(action)); });
    }
    return built;
}

std::unique_ptr<QMenu> NativeController::Impl::buildAllMenu()
{
    auto built = std::make_unique<QMenu>();
    QAction* title = built->addAction(base::qtr(Brand::name.data()) + base::qtr(QT_TRANSLATE_NOOP("Tolvane", " · 所有应用")));
    title->setEnabled(false);

    // The strip's rule with every running application shown, those without a location included.
    const std::vector<AppEntry> apps = candidateEntries(pinnedEntries, running, platform.ownProcess, true, false);
    for (const auto& entry : apps) {
        QString label = QString::fromStdString(entry.name);
        if (runningMatch(entry))
            label += QStringLiteral("  •");
        QAction* action = built->addAction(label);
        action->setData(represented(entry));
        action->setIcon(QIcon(icon(entry).pixmap(QSize(18, 18))));
        QObject::connect(action, &QAction::triggered, built.get(), [this, action] { menuLaunch(representedObject(action)); });
    }
    built->addSeparator();
    QAction* settingsItem = built->addAction(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "设置…")));
    settingsItem->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
    QObject::connect(settingsItem, &QAction::triggered, built.get(), [this] { settingsAction(); });
    QAction* quitItem = built->addAction(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "退出 ")) + base::qtr(Brand::name.data()));
    quitItem->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    QObject::connect(quitItem, &QAction::triggered, built.get(), [this] { quitAction(); });
    return built;
}

void NativeController::Impl::popUp(std::unique_ptr<QMenu> built, const QPoint& globalPosition)
{
    if (menu) {
        menu->close();
        menu->deleteLater();
    }
    QMenu* shown = built.release();
    shown->setAttribute(Qt::WA_DeleteOnClose);
    applyAppearance(shown, appearance);
    menu = shown;
    // The menu takes the pointer: no icon stays highlighted under it or after it.
    QObject::connect(shown, &QMenu::aboutToHide, shown, [this] {
        if (strip)
            strip->resetHover();
    });
    if (strip)
        strip->resetHover();
    shown->popup(globalPosition);
}

void NativeController::Impl::showAllMenu()
{
    lastAction = "all";
    closeCard();
    if (!strip)
        return;
    const double x = std::max(strip->width() - 26.0, 0.0);
    // The strip's bottom edge, which is Qt's y = height.
    popUp(buildAllMenu(), strip->mapToGlobal(QPoint(static_cast<int>(x), strip->height())));
}

void NativeController::Impl::contextMenu(const AppEntry& entry, const QPoint& globalPosition)
{
    auto built = buildContextMenu(entry);
    if (!strip)
        return;
    popUp(std::move(built), globalPosition);
}

void NativeController::Impl::menuLaunch(const nlohmann::json& object)
{
    if (auto entry = object.is_object() ? AppEntry::fromDictionary(object) : std::nullopt)
        launchEntry(*entry);
}

void NativeController::Impl::pinAction(const nlohmann::json& object)
{
    if (auto entry = object.is_object() ? AppEntry::fromDictionary(object) : std::nullopt)
        emit({{"kind", "pin"}, {"app", entry->toJson()}});
}

void NativeController::Impl::revealAction(const nlohmann::json& object)
{
    if (auto entry = object.is_object() ? AppEntry::fromDictionary(object) : std::nullopt)
        if (platform.workspace)
            platform.workspace->selectFile(entry->path);
}

} // namespace tabulo
