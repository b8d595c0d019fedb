// The page of pinned applications: header, summary counts, empty state and the ordered rows.
#pragma once

#include <vector>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "native/settings/settings_widgets.h"

namespace tabulo {

class PinnedPage : public SettingsPage {
public:
    PinnedPage(SettingsModel& model, const Theme& theme, QWidget* parent = nullptr);
    void refresh(SettingsField field, bool force) override;

private:
    // One row's widgets and what they show; a payload changes them in place.
    struct Row {
        QWidget* widget;
        QLabel* icon;
        QLabel* name;
        QLabel* status;
        QComboBox* picker;
        QPushButton* open;
        QToolButton* up;
        QToolButton* down;
        QToolButton* remove;
        SettingsApp app;
        std::string statusText;
        int policy = -1;
        bool filled = false;
    };
    void updateRows(const std::vector<SettingsApp>& pinned);
    Row makeRow(int offset);
    void fillRow(Row& row, const SettingsApp& app, int offset, int total);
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
    QVBoxLayout* rowsLayout_;
    std::vector<Row> rows_;
    std::string signature_;
    bool themed_ = false;
};

} // namespace tabulo
