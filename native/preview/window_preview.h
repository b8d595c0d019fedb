// The hover card's content: live images of an application's windows, stepping and placeholder states.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QIcon>
#include <QImage>
#include <QWidget>

#include <nlohmann/json.hpp>

#include "native/model/desktop_state.h"
#include "native/platform/scheduler.h"
#include "native/platform/window_server.h"
#include "native/platform/worker.h"
#include "native/preview/preview_layout.h"

class QLabel;
class QPushButton;
class QToolButton;
class QParallelAnimationGroup;

namespace tabulo {

class ScreenCaptureAccess;
class PreviewImageView;
class WindowImageCache;

// What the preview reaches outside itself; all of it outlives the preview.
struct PreviewServices {
    std::shared_ptr<WindowServer> windowServer; // used on the worker thread
    Worker* worker = nullptr;
    Scheduler* scheduler = nullptr;
    ScreenCaptureAccess* access = nullptr;
    bool reduceMotion = false;
    // The desktop as the controller last received it, read on the main thread at each pass: the
    // application (the preview's pid is its processIdentifier), its windows and their states.
    std::function<DesktopValue()> desktop {};
    // The last images of windows shown by earlier cards; optional.
    WindowImageCache* images = nullptr;
};

struct PreviewCallbacks {
    std::function<void()> open;
    std::function<void()> entered;
    std::function<void()> left;
    std::function<void()> requestPermission;
    std::function<void()> relaunch;
    std::function<void(PointSize)> resizeCard;
};

class WindowPreview final : public QWidget {
    Q_OBJECT
public:
    WindowPreview(PreviewServices services, const QString& name, const QIcon& icon, std::optional<int32_t> pid,
                  bool active, PreviewCallbacks callbacks);
    ~WindowPreview() override;

    void start();
    void stop();
    void select(int64_t step);
    void retryAction();
    void unavailable(const std::string& state, const QString& message);
    // The workspace's application-activated notice.
    void applicationActivated();

    nlohmann::json report() const;
    int64_t index() const;
    PreviewLayout cardLayout() const;

    const std::string& previewState() const { return previewState_; }
    const std::vector<ServerWindow>& windows() const { return windows_; }
    bool stopped() const { return stopped_; }
    bool isSwitching() const { return isSwitching_; }
    int64_t transitionCount() const { return transitionCount_; }

    // Subviews, for tests and the acceptance run.
    QLabel* placeholderLabel() const { return placeholder_; }
    QLabel* captionLabel() const { return caption_; }
    QLabel* statusLabel() const { return status_; }
    QPushButton* openButton() const { return openButton_; }
    QPushButton* permissionButton() const { return permission_; }
    QPushButton* retryButton() const { return retry_; }
    QPushButton* reopenButton() const { return reopen_; }
    QToolButton* previousButton() const { return previous_; }
    QToolButton* nextButton() const { return next_; }
    QWidget* viewport() const { return viewport_; }
    bool showsImage() const;
    // Without a compositing manager translucent pixels show black: the card is then painted opaque
    // up to its window's (coarser) rounded mask.
    void setOpaque(bool opaque);

    void updateLayout();
    void present(const QImage& image, const ServerWindow& window);
    // A window that cannot be read now: its last image dimmed, or its icon and title.
    void presentHidden(const ServerWindow& window, const QImage& windowIcon);
    // A window of a display server that gives no images: its icon and title, with no mark.
    void presentWithoutImage(const ServerWindow& window, const QImage& windowIcon);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void buildViews(const QString& name, const QIcon& icon, bool active);
    void pass(uint64_t task);
    void listed(uint64_t task, const DesktopValue& desktop);
    void captured(uint64_t task, const ServerWindow& target, WindowCapture capture);
    void showHidden(uint64_t task, const ServerWindow& target);
    void showWithoutImage(uint64_t task, const ServerWindow& target);
    // Asks the worker for the window's icon, then presents the window with it (without one when
    // it cannot be had) and waits for the next pass.
    using Present = void (WindowPreview::*)(const ServerWindow&, const QImage&);
    void presentWithIcon(uint64_t task, const ServerWindow& target, Present how);
    // The window's icon (else the application's) and title filling the image area, `mark` below.
    QImage iconPicture(const ServerWindow& window, const QImage& windowIcon, const QString& mark) const;
    void display(const QImage& image, const ServerWindow& window, const std::string& state, const QString& mark);
    void updateCaption(const ServerWindow& window, const QString& mark);
    // Keeps the live image on display for when its window cannot be read.
    void rememberShown();
    void wait(uint64_t task, double seconds);
    void updateStepButtons();
    void clearImages();
    // Model rectangle inside a parent of the given height to Qt's top-left one.
    static QRect qtRect(const Rect& r, double parentHeight);

    PreviewServices services_;
    QIcon icon_;
    std::optional<int32_t> pid_;
    PreviewCallbacks callbacks_;

    // The running capture loop: a task number and its pending wait. A newer number cancels it.
    uint64_t task_ = 0;
    bool running_ = false;
    std::unique_ptr<ScheduledJob> waitJob_;

    std::vector<ServerWindow> windows_;
    // Window sizes in points as captures found them: too small a window (a palette) is no candidate.
    std::map<uint32_t, PointSize> sizes_;
    std::optional<uint32_t> selectedID_;
    std::optional<uint32_t> displayedID_;
    PointSize displayedSize_ {16, 10};
    std::string previewState_ = "loading";
    PixelSize pixels_;
    int64_t imageFrames_ = 0;
    int64_t transitionCount_ = 0;
    int64_t transitionDirection_ = 0;
    int64_t animationEpoch_ = 0;
    bool stopped_ = false;
    bool isSwitching_ = false;

    PreviewImageView* imageView_ = nullptr;
    PreviewImageView* outgoingImage_ = nullptr;
    QWidget* viewport_ = nullptr;
    QLabel* appIcon_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* openButton_ = nullptr;
    QLabel* placeholder_ = nullptr;
    QLabel* caption_ = nullptr;
    QPushButton* permission_ = nullptr;
    QPushButton* retry_ = nullptr;
    QPushButton* reopen_ = nullptr;
    QToolButton* previous_ = nullptr;
    QToolButton* next_ = nullptr;
    QParallelAnimationGroup* transition_ = nullptr;
    bool opaque_ = false;
    // What the shown icon-and-title picture was drawn from.
    QImage drawnIcon_;
    std::string drawnTitle_;
};

} // namespace tabulo
