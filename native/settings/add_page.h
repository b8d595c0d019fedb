// The add-applications page: search over the installed list and a pin button per row.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "native/settings/settings_widgets.h"

namespace tabulo {

// The localized, case-insensitive "name contains" test; the path is never searched.
bool nameMatches(const std::string& name, const std::string& query);

class AddPage : public SettingsPage {
public:
    AddPage(SettingsModel& model, const SettingsTheme& theme, QWidget* parent = nullptr);
    void refresh(SettingsField field, bool force) override;

private:
    struct Row {
        SettingsApp app;
        QWidget* widget;
        QPushButton* pin;
    };
    void rebuildRows();
    void applyFilter();

    QLabel* searchIcon_;
    QLineEdit* field_;
    QToolButton* clear_;
    QStackedWidget* body_;
    QLabel* noResultsTitle_;
    QLabel* noResultsSymbol_;
    QVBoxLayout* content_;
    QWidget* listCard_;
    // What the rows last showed, so payloads that change none of it cost nothing.
    std::optional<std::vector<std::string>> pinnedIds_;
    std::string filteredQuery_;
    bool filteredLoading_ = false;
    std::vector<Row> rowList_;
    std::vector<SettingsApp> shown_;
    bool built_ = false;
};

} // namespace tabulo
