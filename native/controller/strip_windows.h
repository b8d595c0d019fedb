// The strip's windows: the status item holding the strip, or in centred mode the brand button and the centred panel.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "native/model/geometry.h"

class QWidget;

namespace tabulo {

class CenterPanel;
class StatusItem;

class StripWindows {
public:
    // `allMenu` is the brand button's action in centred mode.
    explicit StripWindows(std::function<void()> allMenu);
    ~StripWindows();

    // The status item, holding `strip` (which it does not own).
    void open(QWidget* strip, std::optional<bool> appearance);
    // Hands the strip back and closes both windows.
    void close();
    bool isOpen() const { return item_ != nullptr; }

    // Moves the strip into the centred panel (made when first needed) or back into the status item.
    void setCentered(bool centered, std::optional<bool> appearance);
    bool inCenterPanel() const;
    void placeInStatusItem(double length);
    void placeInCenterPanel(double width, double height, const Rect& frame, bool visible);
    // The primary screen changed: the status item goes to its right end again.
    void placeAgain();
    // The frame of the window the strip is in, in screen coordinates; none when it is in neither.
    std::optional<Rect> stripFrame() const;

    QWidget* statusItemWindow() const;
    QWidget* centerPanelWindow() const;

private:
    std::function<void()> allMenu_;
    QWidget* strip_ = nullptr;
    std::unique_ptr<StatusItem> item_;
    std::unique_ptr<CenterPanel> centerPanel_;
};

} // namespace tabulo
