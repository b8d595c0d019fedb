// A shown settings window with its events recorded, and lookups of its widgets by name.
#pragma once

#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QSettings>
#include <QWidget>

#include <gtest/gtest.h>

#include "native/settings/settings_controller.h"
#include "native/settings/settings_model.h"

namespace settings_test {

// Builds one pinned entry. An empty path is filled in from the id, so app("a") gets
// "/apps/a.desktop".
inline nlohmann::json app(const std::string& id, const std::string& name = "App", const std::string& policy = "auto",
                          const std::string& path = "")
{
    return {{"id", id}, {"name", name}, {"path", path.empty() ? "/apps/" + id + ".desktop" : path}, {"policy", policy}};
}

inline nlohmann::json payload(nlohmann::json pinned, nlohmann::json state = nlohmann::json::object())
{
    // The fixed maxIcons and the absence of a message or failure make this a quiet payload; tests
    // add such keys themselves.
    return {{"preferences", {{"pinned", std::move(pinned)}, {"maxIcons", 5}}}, {"state", std::move(state)}};
}

class SettingsWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts from first placement, not from a frame another test left behind.
        QSettings("Tolvane", "TabuloNative").remove("Tabulo.NativeSettings");
        // Records what the window asks of its host. Nothing answers, so a test must send the
        // host's reply with update().
        settings.setEmit([this](const nlohmann::json& e) { events.push_back(e); });
    }

    void open()
    {
        settings.show();
        QApplication::processEvents();
    }

    QWidget* window() const { return settings.window(); }

    // Returns the first visible match, or null. Call open() first, since without a window there is
    // nothing to search.
    template <typename T = QWidget>
    T* find(const char* name, QWidget* within = nullptr) const
    {
        QWidget* scope = within ? within : window();
        for (T* w : scope->findChildren<T*>(QString::fromLatin1(name)))
            if (w->isVisibleTo(window()))
                return w;
        return nullptr;
    }

    // Keeps the order of findChildren, which tests rely on to index rows from top to bottom.
    template <typename T = QWidget>
    std::vector<T*> all(const char* name) const
    {
        std::vector<T*> found;
        for (T* w : window()->findChildren<T*>(QString::fromLatin1(name)))
            if (w->isVisibleTo(window()))
                found.push_back(w);
        return found;
    }

    QString text(const char* name, QWidget* within = nullptr) const
    {
        auto* label = find<QLabel>(name, within);
        // The marker tells a missing label from an empty one.
        return label ? label->text() : QStringLiteral("<absent>");
    }

    void click(const char* name, QWidget* within = nullptr)
    {
        auto* button = find<QAbstractButton>(name, within);
        // A failed ASSERT leaves this helper, not the calling test, which carries on.
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isEnabled()) << name;
        button->click();
        QApplication::processEvents();
    }

    // Empties the record, so each check sees just the events since the last call.
    std::vector<nlohmann::json> take() { return std::exchange(events, {}); }

    tabulo::SettingsController settings;
    std::vector<nlohmann::json> events;
};

} // namespace settings_test
