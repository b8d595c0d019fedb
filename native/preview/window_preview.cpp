// The preview's model: the capture loop on the worker, window order, selection, failures and report.
#include "native/preview/window_preview.h"
#include "base/i18n.h"

#include <algorithm>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include "native/preview/preview_image_view.h"
#include "native/preview/screen_capture_access.h"
#include "native/preview/window_image_cache.h"

namespace tabulo {
namespace {

// Runs the preview as a repeating pass: list the application's windows from the desktop value,
// pick the selected one, capture it on the worker, show the result on the card and schedule the
// next pass. start() begins a run and stop() ends it for good. Both raise task_, and passes and
// worker results carrying an older number are dropped. Failures end in unavailable(), which swaps
// the image for a message; windows without a live image are shown by their cached picture or icon
// instead.
const char* const notRunningText = QT_TRANSLATE_NOOP("Tolvane", "应用尚未启动\n打开后可查看完整窗口");
const char* const permissionRecheckText =
    QT_TRANSLATE_NOOP("Tolvane", "屏幕权限尚未对当前进程生效\n已授权可重新检测或重开砚舟");
const char* const permissionDeclinedText =
    QT_TRANSLATE_NOOP("Tolvane", "屏幕权限尚未对当前进程生效\n已授权可重新打开砚舟");
const char* const permissionProbeText = QT_TRANSLATE_NOOP("Tolvane", "权限尚未对当前进程生效\n已授权可重新打开砚舟");
const char* const unavailableText = QT_TRANSLATE_NOOP("Tolvane", "暂时无法读取此窗口\n可重新检测后再试");
const char* const noWindowText =
    QT_TRANSLATE_NOOP("Tolvane", "当前没有可读取的应用窗口\n点击切换，打开窗口后会自动重试");

constexpr double passInterval = 0.75;
constexpr double noWindowInterval = 1.0;
// A window just redirected off screen is looked at again this soon for its first drawn image.
constexpr double notReadyInterval = 0.05;

// Any hidden window that is not minimised is described as being on another desktop.
QString hiddenMark(const ServerWindow& w)
{
    return w.minimised ? base::qtr(QT_TRANSLATE_NOOP("Tolvane", "已最小化"))
                       : base::qtr(QT_TRANSLATE_NOOP("Tolvane", "在其他桌面"));
}

} // namespace

WindowPreview::~WindowPreview() = default;

// The position is looked up from the selected id on every call, so the selection follows its
// window when the stacking order changes. It is 0 when nothing is selected or the window has gone,
// which is a valid index only while windows_ is not empty.
int64_t WindowPreview::index() const
{
    if (!selectedID_)
        return 0;
    for (size_t i = 0; i < windows_.size(); ++i)
        if (windows_[i].id == *selectedID_)
            return static_cast<int64_t>(i);
    return 0;
}

PreviewLayout WindowPreview::cardLayout() const { return PreviewLayout(showsImage(), displayedSize_); }

void WindowPreview::start()
{
    // Raising the number first makes each earlier timer and worker result stale, even when one of
    // the checks below ends this start early.
    ++task_;
    running_ = false;
    waitJob_.reset();
    if (stopped_)
        return;
    if (!pid_) {
        unavailable("notRunning", base::qtr(notRunningText));
        return;
    }
    // The checks run from cause to consequence, so the message names the first thing missing: a
    // running application, then permission, then the services that capture needs.
    if (!services_.access || !services_.access->granted()) {
        unavailable("permissionRequired", base::qtr(permissionRecheckText));
        return;
    }
    if (!services_.worker || !services_.windowServer) {
        unavailable("unavailable", base::qtr(unavailableText));
        return;
    }
    running_ = true;
    pass(task_);
}

void WindowPreview::stop()
{
    // Must come before clearImages(), because it reads the picture from the image view.
    rememberShown();
    stopped_ = true;
    ++task_;
    running_ = false;
    waitJob_.reset();
    ++animationEpoch_;
    clearImages();
    // Whatever was held for capturing (an off-screen redirection) is let go once the worker is free.
    if (services_.worker && services_.windowServer)
        services_.worker->submit(
            [server = services_.windowServer]() -> Worker::Completion {
                server->release();
                return {};
            },
            nullptr);
}

void WindowPreview::wait(uint64_t task, double seconds)
{
    // Without a scheduler no further pass follows, and the card keeps what this one showed.
    if (services_.scheduler)
        waitJob_ = services_.scheduler->after(seconds, [this, task] { pass(task); });
}

// One pass: the windows from the desktop value, then a capture of the selected one on the
// worker, so the main thread never waits for the server.
void WindowPreview::pass(uint64_t task)
{
    if (task != task_ || stopped_)
        return;
    listed(task, services_.desktop ? services_.desktop() : nullptr);
}

void WindowPreview::listed(uint64_t task, const DesktopValue& desktop)
{
    // A missing desktop value says nothing about which windows closed, so the cached images are
    // kept then; the known sizes below are dropped and learned again.
    if (services_.images && desktop) {
        std::vector<uint32_t> existing;
        for (const DesktopWindow& w : desktop->windows)
            existing.push_back(w.id);
        services_.images->retain(existing);
    }
    std::erase_if(sizes_, [&](const auto& known) { return !desktop || !desktop->window(known.first); });
    // Exactly the windows the strip counts for the application, front-most first: application
    // windows and dialogs, not palettes known to be too small.
    std::vector<ServerWindow> shown;
    std::vector<ServerWindow> hidden;
    if (const DesktopApp* app = desktop ? desktop->app(*pid_) : nullptr) {
        for (uint32_t id : app->windows) {
            const DesktopWindow* w = desktop->window(id);
            if (!w || !(w->normal || w->dialog))
                continue;
            ServerWindow s;
            s.id = id;
            s.title = w->identity.title;
            s.onScreen = w->state == WindowState::Normal;
            s.minimised = w->state == WindowState::Minimised;
            // A size is known only after a capture has reported one. Until then a window is listed
            // with an empty frame, so a 90 x 300 palette gets in once, is measured, and is left
            // out from the next listing on.
            if (auto known = sizes_.find(id); known != sizes_.end()) {
                if (known->second.width < 100 || known->second.height < 80)
                    continue;
                s.frame = {0, 0, known->second.width, known->second.height};
            }
            (s.onScreen ? shown : hidden).push_back(std::move(s));
        }
    }
    // Shown windows front to back, then minimised and other desktops' by id.
    std::sort(hidden.begin(), hidden.end(), [](const ServerWindow& a, const ServerWindow& b) { return a.id < b.id; });
    shown.insert(shown.end(), std::make_move_iterator(hidden.begin()), std::make_move_iterator(hidden.end()));
    windows_ = std::move(shown);

    if (windows_.empty()) {
        // The task number stays the same here, so the wait that follows keeps looking for a window
        // to open.
        unavailable("noWindow", base::qtr(noWindowText));
        wait(task, noWindowInterval);
        return;
    }
    // When the selected window has closed or dropped out of the list, the front-most one takes its
    // place; otherwise the user's choice holds across passes.
    if (!selectedID_
        || std::none_of(windows_.begin(), windows_.end(), [&](const auto& w) { return w.id == *selectedID_; }))
        selectedID_ = windows_.front().id;
    const ServerWindow target = windows_[static_cast<size_t>(index())];
    // A width above 0 means an earlier capture measured this window, so a hidden one needs no
    // further request. One not yet measured still goes to the server, which may report its size.
    if (!target.onScreen && target.frame.width > 0) {
        showHidden(task, target);
        return;
    }
    // Only the live image of this very window makes an unchanged window's capture unnecessary.
    const bool onlyIfChanged = displayedID_ == target.id && previewState_ == "live";

    QPointer<WindowPreview> self(this);
    services_.worker->submit(
        [server = services_.windowServer, self, task, target, onlyIfChanged]() -> Worker::Completion {
            // The server calls this with the window's own size. 1920 x 1080 scales by 1440 / 1920
            // = 0.75 to 1440 x 810, while 400 x 300 would scale by 3.6 but is capped at 2, giving
            // 800 x 600.
            const CaptureSize size = [](double width, double height) {
                const PixelSize px = WindowPreviewGeometry::pixelSize({width, height});
                return std::pair<int, int>(int(px.width), int(px.height));
            };
            WindowCapture capture = server->capture(target.id, size, onlyIfChanged);
            return [self, task, target, capture = std::move(capture)]() mutable {
                // The card may have been destroyed, restarted or stopped while the worker was
                // busy; a result from then must not touch the current display or start a second
                // chain of passes.
                if (self && self->task_ == task && !self->stopped_)
                    self->captured(task, target, std::move(capture));
            };
        },
        [self, task, target](const std::string& error) {
            // An exception-style failure of the job takes the same path as a capture error, marked
            // as not declined by the user.
            if (self && self->task_ == task && !self->stopped_)
                self->captured(task, target, WindowCapture {QImage(), CaptureError {error, false}});
        });
}

void WindowPreview::captured(uint64_t task, const ServerWindow& listedTarget, WindowCapture capture)
{
    ServerWindow target = listedTarget;
    if (capture.width > 0 && capture.height > 0) {
        // Stored before the palette check, since the new pass relies on this entry to leave the
        // window out; without it the same window would be captured again and again.
        sizes_[target.id] = {capture.width, capture.height};
        target.frame = {0, 0, capture.width, capture.height};
        // A palette: listed again at once without it.
        if (capture.width < 100 || capture.height < 80) {
            pass(task);
            return;
        }
    }
    // The picture on display is still right, so only the caption is refreshed, in case the title
    // changed.
    if (!capture.error && capture.noImage == NoImage::unchanged) {
        updateCaption(target, {});
        if (!isSwitching_)
            updateStepButtons();
        wait(task, passInterval);
        return;
    }
    if (!capture.error && capture.noImage == NoImage::hidden) {
        showHidden(task, target);
        return;
    }
    if (!capture.error && capture.noImage == NoImage::notOffered) {
        showWithoutImage(task, target);
        return;
    }
    if (!capture.error && capture.noImage == NoImage::notReady) {
        // Rather than a black image: this window's last image if another one is on display, else
        // whatever is on display, until the window has drawn itself.
        if (displayedID_ != target.id && services_.images) {
            if (const QImage last = services_.images->get(target.id); !last.isNull())
                display(last, target, "loading", {});
        }
        wait(task, notReadyInterval);
        return;
    }
    // An empty image without a stated reason counts as a failure too. No wait is scheduled on this
    // path, so passes stop until something calls start() again, such as a retry or the application
    // being activated.
    if (capture.error || capture.image.isNull()) {
        const CaptureError error = capture.error.value_or(
            CaptureError {base::translated(QT_TRANSLATE_NOOP("Tolvane", "窗口图像为空")), false});
        running_ = false;
        if (error.userDeclined) {
            // Withdraws the evidence from earlier captures, leaving granted() to the system's
            // preflight answer alone.
            services_.access->setConfirmedByCapture(false);
            unavailable("permissionRequired", base::qtr(permissionDeclinedText));
        } else {
            unavailable("unavailable", base::qtr(unavailableText));
        }
        services_.access->setLastError(error.message);
        return;
    }
    services_.access->setConfirmedByCapture(true);
    pixels_ = {capture.image.width(), capture.image.height()};
    ++imageFrames_;
    present(capture.image, target);
    // During a switch the buttons stay as select() left them, disabled, so a capture arriving
    // midway does not enable them early.
    if (!isSwitching_)
        updateStepButtons();
    wait(task, passInterval);
}

// Where the compositor gives no window images the card still lists the windows: each one's icon
// and title in the image area, stepped through like images.
void WindowPreview::showWithoutImage(uint64_t task, const ServerWindow& target)
{
    // The icon is already up, so it is not fetched from the server again on each pass.
    if (displayedID_ == target.id && previewState_ == "iconOnly") {
        // The picture holds the title too: a renamed window is drawn again, with the icon it had.
        if (drawnTitle_ != target.title)
            presentWithoutImage(target, drawnIcon_);
        else
            updateCaption(target, {});
        if (!isSwitching_)
            updateStepButtons();
        wait(task, passInterval);
        return;
    }
    presentWithIcon(task, target, &WindowPreview::presentWithoutImage);
}

void WindowPreview::showHidden(uint64_t task, const ServerWindow& target)
{
    // Saves the live picture before anything replaces it, so a window that has just been minimised
    // can be shown with its last image below.
    rememberShown();
    const bool shown = displayedID_ == target.id && previewState_ == "hidden";
    // A cached image makes the icon unnecessary, so presentHidden is called at once with an empty
    // one and the trip to the worker is saved.
    const bool haveImage = services_.images && !services_.images->get(target.id).isNull();
    if (shown || haveImage) {
        if (shown)
            updateCaption(target, hiddenMark(target));
        else
            presentHidden(target, QImage());
        if (!isSwitching_)
            updateStepButtons();
        wait(task, passInterval);
        return;
    }
    presentWithIcon(task, target, &WindowPreview::presentHidden);
}

// Fetches the icon on the worker, then calls the given member function on the main side with it.
// The next pass is scheduled only after that, so icon requests of one run do not pile up.
void WindowPreview::presentWithIcon(uint64_t task, const ServerWindow& target, Present how)
{
    QPointer<WindowPreview> self(this);
    services_.worker->submit(
        [server = services_.windowServer, self, task, target, how]() -> Worker::Completion {
            QImage icon = server->icon(target.id, 96);
            return [self, task, target, how, icon = std::move(icon)] {
                if (!self || self->task_ != task || self->stopped_)
                    return;
                ((*self).*how)(target, icon);
                if (!self->isSwitching_)
                    self->updateStepButtons();
                self->wait(task, passInterval);
            };
        },
        [self, task, target, how](const std::string&) {
            // Without its icon the window still shows its title; the next pass asks again.
            if (!self || self->task_ != task || self->stopped_)
                return;
            ((*self).*how)(target, QImage());
            self->wait(task, passInterval);
        });
}

void WindowPreview::rememberShown()
{
    // Only a live picture is stored; an icon, a hidden window's picture or a loading one never
    // overwrites a real capture. What is kept is the copy scaled to the card, not the full
    // capture.
    if (services_.images && displayedID_ && previewState_ == "live" && showsImage())
        services_.images->put(*displayedID_, imageView_->shownImage());
}

void WindowPreview::updateStepButtons()
{
    // With three windows at index 0 only the next button is enabled. With none, index() is 0 and 0
    // + 1 < 0 fails, so both are disabled.
    previous_->setEnabled(index() > 0);
    next_->setEnabled(static_cast<size_t>(index()) + 1 < windows_.size());
}

void WindowPreview::select(int64_t step)
{
    // Steps past either end are ignored rather than wrapped: at index 2 of 3, a step of 1 gives 3
    // and returns.
    const int64_t target = index() + step;
    if (step == 0 || target < 0 || target >= static_cast<int64_t>(windows_.size()))
        return;
    // Set before start(), whose first pass keeps a selection that is still listed. Restarting also
    // discards a capture of the previous window that is still under way.
    selectedID_ = windows_[static_cast<size_t>(target)].id;
    transitionDirection_ = step >= 1 ? 1 : -1;
    isSwitching_ = true;
    previous_->setEnabled(false);
    next_->setEnabled(false);
    start();
}

void WindowPreview::unavailable(const std::string& state, const QString& message)
{
    // Has to run before the state, view and displayed id change, because it saves the picture only
    // while they still describe a live image.
    rememberShown();
    previewState_ = state;
    ++animationEpoch_;
    clearImages();
    displayedID_.reset();
    pixels_ = {0, 0};
    placeholder_->setText(message);
    isSwitching_ = false;
    previous_->setEnabled(false);
    next_->setEnabled(false);
    updateLayout();
}

void WindowPreview::retryAction()
{
    retry_->setEnabled(false);
    placeholder_->setText(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "正在重新检测屏幕权限…")));
    if (!services_.access)
        return;
    QPointer<WindowPreview> self(this);
    // The answer can arrive before probe() returns, when another probe is already in flight, so
    // the button and text are set beforehand.
    services_.access->probe([self](bool granted) {
        if (!self || self->stopped_)
            return;
        self->retry_->setEnabled(true);
        // A successful probe records its confirmation before calling back, so start() finds the
        // permission granted and goes on to capture.
        if (granted)
            self->start();
        else
            self->unavailable("permissionRequired", base::qtr(permissionProbeText));
    });
}

void WindowPreview::applicationActivated()
{
    // Activation restarts the preview only while no image is shown, for example after permission
    // was granted elsewhere; a card with a picture is left undisturbed.
    if (stopped_ || showsImage() || !services_.access || !services_.access->granted())
        return;
    start();
}

nlohmann::json WindowPreview::report() const
{
    const PointSize bounds {double(width()), double(height())};
    nlohmann::json r = {
        {"status", previewState_},     {"windows", windows_.size()},      {"index", index()},
        {"frames", imageFrames_},      {"transitions", transitionCount_}, {"switching", isSwitching_},
        {"pixelWidth", pixels_.width}, {"pixelHeight", pixels_.height},   {"cardWidth", bounds.width},
        {"cardHeight", bounds.height},
    };
    // The displayed window can differ from the selected one reported below, for instance between a
    // step and the arrival of its image.
    if (displayedID_)
        r["displayedWindowID"] = *displayedID_;
    if (!windows_.empty()) {
        const ServerWindow& w = windows_[static_cast<size_t>(index())];
        r["windowID"] = w.id;
        // Width and height are 0 while the selected window has not been measured.
        r["windowWidth"] = w.frame.width;
        r["windowHeight"] = w.frame.height;
    }
    return r;
}

} // namespace tabulo
