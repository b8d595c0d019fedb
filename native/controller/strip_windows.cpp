// The status item and the centred panel, and moving the strip between them.
#include "native/controller/strip_windows.h"

#include "base/i18n.h"
#include "native/platform/appearance.h"
#include "native/platform/center_panel.h"
#include "native/platform/status_item.h"
#include "native/strip/brand.h"

namespace tabulo {

// Keeps one borrowed strip widget in one of two windows: the status item or a centred panel.
// open() makes the status item and puts the strip in it; setCentered() then moves it back and
// forth, and the place methods size whichever windows exist. Which window has the strip is read
// from the windows' own views, not from a separate flag. close() ends the cycle, and open() may
// start it again.
StripWindows::StripWindows(std::function<void()> allMenu)
    : allMenu_(std::move(allMenu))
{
}

StripWindows::~StripWindows() { close(); }

void StripWindows::open(QWidget* strip, std::optional<bool> appearance)
{
    strip_ = strip;
    item_ = std::make_unique<StatusItem>(40);
    item_->setView(strip);
    applyAppearance(item_.get(), appearance);
}

void StripWindows::close()
{
    // The strip is not owned here, so it leaves both windows before either is destroyed: a QWidget
    // deletes the children it still has. A second close() finds only null pointers, so the
    // destructor may follow an explicit one.
    if (centerPanel_)
        centerPanel_->removeContentView();
    if (item_)
        item_->removeView();
    item_.reset();
    if (centerPanel_)
        centerPanel_->orderOut();
    centerPanel_.reset();
    strip_ = nullptr;
}

void StripWindows::setCentered(bool centered, std::optional<bool> appearance)
{
    // Before open() and after close() there is no strip to move, and no panel is made.
    if (!strip_)
        return;
    if (centered) {
        // The strip leaves the status item before the panel takes it; the item stays on as the
        // brand button.
        if (item_) {
            item_->removeView();
            item_->setLength(29);
            item_->setButtonImage(Brand::menuImage());
            item_->setButtonLabel(base::qtr(Brand::name.data())
                                  + base::qtr(QT_TRANSLATE_NOOP("Tolvane", " 所有应用与设置")));
            item_->setButtonAction(allMenu_);
            item_->setAutosaveName("TabuloManager");
        }
        // Made once, starting from the strip's present geometry, then kept between switches until
        // close(). placeInCenterPanel() sets its real frame and shows it.
        if (!centerPanel_) {
            const QRect g = strip_->geometry();
            centerPanel_ = std::make_unique<CenterPanel>(
                Rect {double(g.x()), double(g.y()), double(g.width()), double(g.height())},
                base::qtr(Brand::name.data()) + base::qtr(QT_TRANSLATE_NOOP("Tolvane", " · 居中应用栏")));
            applyAppearance(centerPanel_.get(), appearance);
        }
        centerPanel_->setContentView(strip_);
    } else {
        if (centerPanel_) {
            centerPanel_->removeContentView();
            centerPanel_->orderOut();
        }
        if (item_) {
            // The brand button is only for centred mode; its image must not linger under the strip.
            item_->setButtonImage(QIcon());
            item_->setButtonLabel(QString());
            item_->setButtonAction(nullptr);
            item_->setView(strip_);
        }
    }
}

bool StripWindows::inCenterPanel() const { return centerPanel_ && strip_ && centerPanel_->contentView() == strip_; }

void StripWindows::placeInStatusItem(double length)
{
    if (item_)
        item_->setLength(length);
}

void StripWindows::placeInCenterPanel(double width, double height, const Rect& frame, bool visible)
{
    if (!centerPanel_)
        return;
    centerPanel_->setContentSize(width, height);
    centerPanel_->setFrame(frame);
    if (visible)
        centerPanel_->orderFront();
    else
        centerPanel_->orderOut();
}

void StripWindows::placeAgain()
{
    if (item_)
        item_->place();
}

std::optional<Rect> StripWindows::stripFrame() const
{
    if (!strip_)
        return std::nullopt;
    // Both windows can exist at once, so existence alone does not tell where the strip is; the
    // held view does.
    if (centerPanel_ && centerPanel_->contentView() == strip_)
        return centerPanel_->frameInScreen();
    if (item_ && item_->view() == strip_)
        return item_->frameInScreen();
    return std::nullopt;
}

QWidget* StripWindows::statusItemWindow() const { return item_.get(); }
QWidget* StripWindows::centerPanelWindow() const { return centerPanel_.get(); }

} // namespace tabulo
