// The add-applications page: search over the installed list and a pin button per row.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "native/settings/settings_widgets.h"

namespace tabulo {

// The localized, case-insensitive "name contains" test; the path is never searched.
bool nameMatches(const std::string& name, const std::string& query);

// The installed list as one tall card that holds widgets only for the rows in view (and a
// focused one), so a list of thousands costs what a screenful does.
class AddRowList : public QFrame {
public:
    AddRowList(SettingsModel& model, const Theme& theme, QScrollArea* scroll, QWidget* parent = nullptr);

    // The whole list; only its first use of a list builds anything.
    void setApps(const std::vector<SettingsApp>* apps, const std::vector<QString>* names);
    // Which entries show (indices into the apps, in order) and which ids are pinned (sorted).
    void setFiltered(std::vector<int> filtered, const std::vector<std::string>* pinnedIds);
    // Rebinds every visible row, e.g. after the theme changed.
    void rebindAll();

protected:
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Slot {
        AlternatingRow* row;
        QLabel* icon;
        QLabel* name;
        QLabel* path;
        QPushButton* pin;
        int position = -1; // in the filtered list; -1 when free
        int app = -1;
    };
    void measure();
    int labelHeight(QLabel* probe, const QString& text, std::map<QString, int>& heights);
    void placeRows();
    int slotFor(int position) const;
    int takeSlot();
    // Texts and icon are set only when the slot shows another application than before.
    void bind(Slot& slot, int position);
    bool isPinned(int app) const;
    int nextEnabled(int from, bool next) const;
    bool focusPosition(int position);

    SettingsModel& model_;
    const Theme& theme_;
    QScrollArea* scroll_;
    const std::vector<SettingsApp>* apps_ = nullptr;
    const std::vector<QString>* names_ = nullptr;
    const std::vector<std::string>* pinnedIds_ = nullptr;
    std::vector<int> filtered_;
    // Height of each application's row, and the top of each shown row (one more at the end).
    std::vector<int> heights_;
    std::vector<int> tops_;
    std::vector<Slot> slots_;
    // Labels that measure texts as the rows' labels would, and the pin button's height.
    QLabel* probeName_ = nullptr;
    QLabel* probePath_ = nullptr;
    int pinHeight_ = 0;
    bool movingFocus_ = false;
};

class AddPage : public SettingsPage {
public:
    AddPage(SettingsModel& model, const Theme& theme, QWidget* parent = nullptr);
    void refresh(SettingsField field, bool force) override;

private:
    void takeList();
    void applyFilter();

    QLabel* searchIcon_;
    QLineEdit* field_;
    QToolButton* clear_;
    QStackedWidget* body_;
    QLabel* noResultsTitle_;
    QLabel* noResultsSymbol_;
    AddRowList* list_;
    // What the rows last showed, so payloads that change none of it cost nothing.
    std::optional<std::vector<std::string>> pinnedIds_;
    std::string filteredQuery_;
    bool filteredLoading_ = false;
    std::vector<SettingsApp> shown_;
    std::vector<QString> names_;
    bool built_ = false;
};

} // namespace tabulo
