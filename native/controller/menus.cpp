// The icon context menu and the all-applications menu.
#include "native/controller/menus.h"

#include <QAction>
#include <QMenu>

#include "base/i18n.h"
#include "native/controller/controller_platform.h"
#include "native/platform/desktop_surfaces.h"
#include "native/strip/brand.h"

namespace tabulo {
namespace {

// The represented object of a menu item: the entry's dictionary, carried as its JSON text.
QVariant represented(const AppEntry& entry) { return QString::fromStdString(entry.toJson().dump()); }

// Parsing runs with exceptions off: malformed text yields a discarded value instead of throwing
// out of a Qt signal handler. That value, like the null returned for a missing action, is not an
// object, so entryOf turns both into no entry.
nlohmann::json representedObject(const QAction* action)
{
    if (!action || !action->data().canConvert<QString>())
        return nullptr;
    return nlohmann::json::parse(action->data().toString().toStdString(), nullptr, false);
}

std::optional<AppEntry> entryOf(const nlohmann::json& object)
{
    return object.is_object() ? AppEntry::fromDictionary(object) : std::nullopt;
}

} // namespace

Menus::Menus(const ControllerPlatform& platform, EventSink emit, std::function<void(const AppEntry&)> launch,
             std::function<void()> released)
    : platform_(platform)
    , emit_(std::move(emit))
    , launch_(std::move(launch))
    , released_(std::move(released))
{
}

// The handlers of a shown menu capture this object, so the menu is taken down while the members
// they use still exist.
Menus::~Menus() { close(); }

// `pinned` only picks the wording of the second item. Both wordings lead to pinFrom, whose event
// does not say which one was shown.
std::unique_ptr<QMenu> Menus::contextMenu(const AppEntry& entry, bool pinned)
{
    auto built = std::make_unique<QMenu>();
    struct Item {
        QString title;
        void (Menus::*action)(const nlohmann::json&);
    };
    const Item items[] = {
        {base::qtr(QT_TRANSLATE_NOOP("Tolvane", "打开 / 切换")), &Menus::launchFrom},
        {pinned ? base::qtr(QT_TRANSLATE_NOOP("Tolvane", "取消固定"))
                : base::qtr(QT_TRANSLATE_NOOP("Tolvane", "固定到应用栏")),
         &Menus::pinFrom},
        {base::qtr(QT_TRANSLATE_NOOP("Tolvane", "在文件管理器中显示")), &Menus::revealFrom},
    };
    for (const auto& choice : items) {
        QAction* action = built->addAction(choice.title);
        // The action carries its own copy of the entry as text, so a later click does not depend
        // on the caller's entry still existing.
        action->setData(represented(entry));
        // Copied out because `choice` refers into the local array, which is gone by the time the
        // action is triggered.
        const auto method = choice.action;
        QObject::connect(action, &QAction::triggered, built.get(),
                         [this, action, method] { (this->*method)(representedObject(action)); });
    }
    return built;
}

std::unique_ptr<QMenu> Menus::allMenu(const std::vector<MenuApp>& apps)
{
    auto built = std::make_unique<QMenu>();
    QAction* title =
        built->addAction(base::qtr(Brand::name.data()) + base::qtr(QT_TRANSLATE_NOOP("Tolvane", " · 所有应用")));
    // Disabled, the first row serves as a heading and cannot be triggered.
    title->setEnabled(false);
    for (const auto& app : apps) {
        QString label = QString::fromStdString(app.entry.name);
        if (app.running)
            label += QStringLiteral("  •");
        QAction* action = built->addAction(label);
        action->setData(represented(app.entry));
        action->setIcon(QIcon(app.icon.pixmap(QSize(18, 18))));
        // The menu is the connection's context and also owns the action, so the captured pointer
        // is valid whenever the handler runs.
        QObject::connect(action, &QAction::triggered, built.get(),
                         [this, action] { launchFrom(representedObject(action)); });
    }
    built->addSeparator();
    QAction* settingsItem = built->addAction(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "设置…")));
    settingsItem->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
    QObject::connect(settingsItem, &QAction::triggered, built.get(), [this] { emit_({{"kind", "settings"}}); });
    QAction* quitItem =
        built->addAction(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "退出 ")) + base::qtr(Brand::name.data()));
    quitItem->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    QObject::connect(quitItem, &QAction::triggered, built.get(), [this] { emit_({{"kind", "quit"}}); });
    return built;
}

// Takes over the menu. QMenu::popup returns at once instead of waiting for a choice, so a menu
// still held by the unique_ptr would be destroyed as soon as this function ended; ownership is
// therefore released and deletion left to the close. A menu already up is closed first.
void Menus::popUp(std::unique_ptr<QMenu> built, const QPoint& globalPosition)
{
    close();
    QMenu* shown = built.release();
    shown->setAttribute(Qt::WA_DeleteOnClose);
    hostOnDesktop(shown, SurfaceRole::Menu);
    shown_ = shown;
    // The menu takes the pointer: no icon stays highlighted under it or after it.
    QObject::connect(shown, &QMenu::aboutToHide, shown, [this] {
        if (released_)
            released_();
    });
    if (released_)
        released_();
    shown->popup(globalPosition);
}

void Menus::close()
{
    if (!shown_)
        return;
    QMenu* menu = shown_;
    // Cleared before the menu is closed, so a nested call to close() finds nothing and returns.
    shown_ = nullptr;
    // Closing runs its hide handler; the owner may be going away.
    QObject::disconnect(menu, &QMenu::aboutToHide, nullptr, nullptr);
    menu->close();
    // Deletion waits for the event loop, which keeps the menu alive if this runs inside one of its
    // own handlers. Asking again after delete-on-close is harmless, since Qt deletes the object
    // once.
    menu->deleteLater();
}

// Data that does not give an entry, or an unset callback, makes the click do nothing.
void Menus::launchFrom(const nlohmann::json& object)
{
    if (auto entry = entryOf(object); entry && launch_)
        launch_(*entry);
}

// The event gets the entry written out afresh, not the raw object the action carried.
void Menus::pinFrom(const nlohmann::json& object)
{
    if (auto entry = entryOf(object))
        emit_({{"kind", "pin"}, {"app", entry->toJson()}});
}

// Uses the entry's stored path as it is; unlike Launcher, it does not look the application up by
// identifier.
void Menus::revealFrom(const nlohmann::json& object)
{
    if (auto entry = entryOf(object))
        if (platform_.workspace)
            platform_.workspace->selectFile(entry->path);
}

} // namespace tabulo
