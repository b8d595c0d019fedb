// X11 lets a client read windows, so permission is granted unless the window list cannot be read.
#include "native/preview/screen_capture_access.h"

namespace tabulo {

ScreenCaptureAccess& ScreenCaptureAccess::shared()
{
    static ScreenCaptureAccess access;
    return access;
}
bool ScreenCaptureAccess::granted() const { return granted_; }
std::string ScreenCaptureAccess::status() const { return granted_ ? "已授权" : "未授权"; }
std::string ScreenCaptureAccess::lastError() const { return lastError_; }
void ScreenCaptureAccess::setLastError(std::string error) { lastError_ = std::move(error); }
void ScreenCaptureAccess::request() {}
void ScreenCaptureAccess::retry(std::function<void(bool)> done)
{
    if (done)
        done(granted_);
}

} // namespace tabulo
