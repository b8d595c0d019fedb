// The icon context menu and the all-applications menu: built, popped up, and what their items do.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QIcon>
#include <QPoint>
#include <QPointer>

#include "native/controller/event_sink.h"
#include "native/model/app_entry.h"

class QMenu;

namespace tabulo {

struct ControllerPlatform;

// One line of the all-applications menu.
struct MenuApp {
    AppEntry entry;
    QIcon icon;
    bool running = false;
};

class Menus {
public:
    // `launch` opens an entry chosen from a menu; `released` runs when a menu takes the pointer and
    // when it goes.
    Menus(const ControllerPlatform& platform, EventSink emit, std::function<void(const AppEntry&)> launch,
          std::function<void()> released);
    ~Menus();

    // "打开 / 切换", pin or unpin, reveal.
    std::unique_ptr<QMenu> contextMenu(const AppEntry& entry, bool pinned);
    // The title, each application, the settings and quitting.
    std::unique_ptr<QMenu> allMenu(const std::vector<MenuApp>& apps);
    // Replaces the menu on screen.
    void popUp(std::unique_ptr<QMenu> built, const QPoint& globalPosition);
    void close();

private:
    void launchFrom(const nlohmann::json& represented);
    void pinFrom(const nlohmann::json& represented);
    void revealFrom(const nlohmann::json& represented);

    const ControllerPlatform& platform_;
    EventSink emit_;
    std::function<void(const AppEntry&)> launch_;
    std::function<void()> released_;
    QPointer<QMenu> shown_;
};

} // namespace tabulo
