// The top-level settings window: closing hides it, and its frame is kept across runs.
#pragma once

#include <QTimer>
#include <QWidget>

#include "native/settings/settings_root.h"

namespace tabulo {

class SettingsWindow : public QWidget {
public:
    explicit SettingsWindow(SettingsModel& model);
    ~SettingsWindow() override;

    SettingsRoot& root() { return *root_; }
    // Restores the frame saved by an earlier run, or centres the window on first placement.
    void place();
    void saveFrame() const;
    // Without it the frame is neither restored nor saved (an acceptance run).
    void setFrameKept(bool kept) { frameKept_ = kept; }
    // The file the frame is kept in.
    static QString frameFile();

    static constexpr const char* autosaveName = "Tabulo.NativeSettings";

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Shrinks the window to `area` where it must and centres it there, its title bar inside.
    void fitInto(const QRect& area);

    SettingsRoot* root_;
    // Frames are written shortly after the user stops moving or resizing, not on every step.
    QTimer saveSoon_;
    bool frameKept_ = true;
};

} // namespace tabulo
