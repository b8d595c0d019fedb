// The status item: a small always-on-top strip window at the right end of the primary screen's top edge.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QIcon>
#include <QPointer>
#include <QWidget>

#include "native/platform/geometry.h"

class QToolButton;

namespace tabulo {

// The saved distance of the item named `name` from the right edge, from `StatusItems.conf` in the
// preferences' folder ("[name]" then "rightInset=<points>"); nothing when the file, the group or a
// readable number is missing. A file over `maxStatusItemsBytes` or not a plain file is not read.
inline constexpr uint64_t maxStatusItemsBytes = 64 * 1024;
inline constexpr double maxRightInset = 16384;
std::optional<double> savedRightInset(const std::string& path, const std::string& name);

class StatusItem final : public QWidget {
    Q_OBJECT
public:
    static constexpr double thickness = 24; // the status bar's thickness here

    explicit StatusItem(double length);
    ~StatusItem() override;

    double length() const { return length_; }
    void setLength(double length);

    // The custom view covers the button; the item takes no ownership of it.
    void setView(QWidget* view);
    QWidget* view() const { return view_; }
    // Hands the view back unparented.
    void removeView();

    void setButtonImage(const QIcon& image);
    void setButtonLabel(const QString& label);
    void setButtonAction(std::function<void()> action);

    // Keys the saved distance from the right edge of the screen, kept with the preferences.
    void setAutosaveName(const std::string& name);
    const std::string& autosaveName() const { return autosaveName_; }

    // The window's frame in model coordinates.
    Rect frameInScreen() const;

    // Puts the window at its place on the strip's screen again (after the screens changed).
    void place();

protected:
    void changeEvent(QEvent* event) override;

private:
    // The button is made when first needed: while a view covers it, it would only slow the start.
    QToolButton* button();
    void showButtonImage();

    QIcon image_;

    double length_;
    double inset_ = 0;
    std::string autosaveName_;
    QPointer<QWidget> view_;
    QToolButton* button_ = nullptr;
    std::function<void()> action_;
};

} // namespace tabulo
