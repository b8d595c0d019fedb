// Main-thread rule and the library's own application object.
#include "native/core/main_thread.h"

#include "base/i18n.h"
#include "native/platform/display_reachable.h"

#include <cstdlib>

#include <QApplication>
#include <QThread>

#include <sys/syscall.h>
#include <unistd.h>

namespace tabulo {
namespace {

bool isInitialThread() { return static_cast<pid_t>(syscall(SYS_gettid)) == getpid(); }

// Qt aborts the process when its platform plugin cannot start; a library must not.
bool displayReachable()
{
    if (std::getenv("QT_QPA_PLATFORM"))
        return true; // the caller chose; respect it
    if (std::getenv("WAYLAND_DISPLAY"))
        return true;
    return x11DisplayReachable();
}

} // namespace

bool onMainThread()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread();
    return isInitialThread();
}

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    static char name[] = "TabuloNative";
    static char platformFlag[] = "-platform";
    static char offscreen[] = "offscreen";
    static char* argv[] = {name, nullptr, nullptr, nullptr};
    static int argc = 1;
    if (!displayReachable()) {
        argv[argc++] = platformFlag;
        argv[argc++] = offscreen;
    }
    // Lives as long as the process: windows may still exist while static destructors run.
    new QApplication(argc, argv);
    base::installTranslator();
}

} // namespace tabulo
