// The preferences page: strip options, permissions, Dock hiding, login and quitting.
#pragma once

#include <optional>

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "native/settings/settings_widgets.h"
#include "native/settings/switch_button.h"

namespace tabulo {

class PreferencesPage : public SettingsPage {
public:
    PreferencesPage(SettingsModel& model, const Theme& theme, QWidget* parent = nullptr);
    void refresh(SettingsField field, bool force) override;

private:
    struct PermissionRow {
        QLabel* symbol;
        QLabel* status;
        QPushButton* button;
        std::optional<bool> shown;
        // The status texts, granted and not (source texts).
        const char* grantedText;
        const char* missingText;
        // Shown while not granted: what is missing and what to do about it; may be absent.
        QLabel* missing;
    };
    QVBoxLayout* section(QVBoxLayout* column, const QString& symbol, const QString& title);
    QWidget* switchRow(const QString& title, const char* name, SwitchButton** out);
    QWidget* permissionRow(const QString& title, const QString& detail, const std::string& action, const char* name,
                           PermissionRow& out);
    void showPermission(PermissionRow& row, bool granted);

    std::vector<std::pair<QLabel*, QString>> headerSymbols_;
    SwitchButton* centered_ = nullptr;
    SwitchButton* showRunning_ = nullptr;
    SwitchButton* autoDedup_ = nullptr;
    SwitchButton* login_ = nullptr;
    QLabel* maxIcons_ = nullptr;
    QToolButton* fewer_ = nullptr;
    QToolButton* more_ = nullptr;
    PermissionRow accessibility_ {};
    PermissionRow screen_ {};
    QLabel* dockStatus_ = nullptr;
    QPushButton* toggleDock_ = nullptr;
};

} // namespace tabulo
