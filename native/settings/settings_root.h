// The settings window's content: sidebar, page title with its toolbar, banner and the pages.
#pragma once

#include <optional>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>
#include <QToolButton>
#include <QWidget>

#include "native/settings/settings_model.h"
#include "native/settings/settings_theme.h"

namespace tabulo {

class SettingsPage;

class SettingsRoot : public QWidget {
public:
    explicit SettingsRoot(SettingsModel& model, QWidget* parent = nullptr);
    ~SettingsRoot() override;

    // nullopt follows the application palette.
    void setAppearance(std::optional<bool> dark);
    const Theme& theme() const { return theme_; }

protected:
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Keeps or gives up the room of a hidden banner.
    void holdBannerRoom(bool hold);
    void refresh(SettingsField field, bool force);
    void applyTheme();
    void refreshChrome(bool force);
    void refreshStripShortcut();
    void refreshBanner();

    SettingsModel& model_;
    int token_ = 0;
    std::optional<bool> appearance_;
    Theme theme_;
    bool applyingTheme_ = false;
    std::string shownTab_;
    // The pointer is over the window: a banner going away keeps its room until it leaves, so the
    // row under it does not jump up at the moment a click's result arrives.
    bool pointerInside_ = false;

    QListWidget* sidebar_ = nullptr;
    QLabel* brandIcon_ = nullptr;
    QLabel* shortcutIcon_ = nullptr;
    QComboBox* stripShortcut_ = nullptr;
    QLabel* title_ = nullptr;
    QToolButton* import_ = nullptr;
    QToolButton* add_ = nullptr;
    QToolButton* collapse_ = nullptr;
    QWidget* banner_ = nullptr;
    QLabel* bannerIcon_ = nullptr;
    QLabel* bannerText_ = nullptr;
    QToolButton* bannerClose_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    SettingsPage* pinnedPage_ = nullptr;
    SettingsPage* addPage_ = nullptr;
    SettingsPage* preferencesPage_ = nullptr;
};

} // namespace tabulo
