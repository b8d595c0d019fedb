// The page of pinned applications: header, summary counts, empty state and the ordered rows.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "native/settings/settings_widgets.h"

namespace tabulo {

class PinnedPage : public SettingsPage {
public:
    PinnedPage(SettingsModel& model, const SettingsTheme& theme, QWidget* parent = nullptr);
    void refresh(SettingsField field, bool force) override;

private:
    void rebuildRows(const std::vector<SettingsApp>& pinned);
    QWidget* makeRow(const SettingsApp& app, int offset, int total);
    void buildEmptyState();

    QPushButton* undo_;
    QWidget* pinnedLabel_;
    QWidget* visibleLabel_;
    QWidget* hiddenLabel_;
    QLabel* pinnedCount_ = nullptr;
    QLabel* visibleCount_ = nullptr;
    QLabel* hiddenCount_ = nullptr;
    QStackedWidget* body_;
    QWidget* empty_;
    QWidget* listCard_;
    QVBoxLayout* rows_;
    std::string signature_;
    bool themed_ = false;
};

} // namespace tabulo
