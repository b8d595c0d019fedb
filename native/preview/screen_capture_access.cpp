// Combines the system's preflight answer with what this process has observed itself.
#include "native/preview/screen_capture_access.h"
#include "base/i18n.h"

namespace tabulo {

// Answers whether windows may be captured by joining two sources: the system's preflight and a
// flag set when a query or capture succeeds. The flag, last error and in-flight marker live in one
// shared state, which probe hands to its asynchronous query and callers also update through the
// setters.
ScreenCaptureAccess::ScreenCaptureAccess(std::unique_ptr<ScreenCaptureSystem> system)
    : system_(std::move(system))
{
}

bool ScreenCaptureAccess::granted() const { return system_->preflight() || state_->confirmedByCapture; }
std::string ScreenCaptureAccess::status() const
{
    return granted() ? base::translated(QT_TRANSLATE_NOOP("Tolvane", "已生效"))
                     : base::translated(QT_TRANSLATE_NOOP("Tolvane", "当前进程未生效"));
}
bool ScreenCaptureAccess::confirmedByCapture() const { return state_->confirmedByCapture; }
void ScreenCaptureAccess::setConfirmedByCapture(bool confirmed) { state_->confirmedByCapture = confirmed; }
bool ScreenCaptureAccess::checking() const { return state_->checking; }
std::string ScreenCaptureAccess::lastError() const { return state_->lastError; }
void ScreenCaptureAccess::setLastError(std::string error) { state_->lastError = std::move(error); }

void ScreenCaptureAccess::request()
{
    if (!system_->preflight())
        system_->requestAccess();
    system_->openSettingsLink(settingsLink);
}

void ScreenCaptureAccess::probe(std::function<void(bool granted)> done)
{
    // A second caller is not queued: it gets the current granted() answer, which may rest on older
    // knowledge than the running query will bring.
    if (state_->checking) {
        if (done)
            done(granted());
        return;
    }
    state_->checking = true;
    system_->queryShareableContent([state = state_, done = std::move(done)](base::Result<> listed) {
        const bool ok = listed.has_value();
        if (ok) {
            state->confirmedByCapture = true;
            state->lastError.clear();
        } else {
            // A failed query leaves confirmedByCapture alone, so granted() can stay true although
            // this probe reports false.
            state->lastError = std::move(listed.error().description);
        }
        // The completion runs before `checking` clears, so a probe started from it answers at once.
        if (done)
            done(ok);
        state->checking = false;
    });
}

} // namespace tabulo
