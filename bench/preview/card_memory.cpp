// Opens and closes a hover card 10,000 times and reports the growth of resident memory.
#include <cstdio>
#include <fstream>
#include <string>

#include <QApplication>

#include "native/controller/native_controller.h"
#include "native/preview/screen_capture_access.h"
#include "support/fake_windows.h"
#include "support/fakes.h"

#include "../native/support/fake_screen_capture.h"

using namespace tabulo;
using namespace tabulo::testing;

namespace {

// Scans line by line for the one starting with VmRSS:, then lets stol skip the padding after those
// six characters and stop at the unit. If the file cannot be opened the loop never runs and the
// result is -1.
long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before QApplication, which picks its platform plugin while it is being
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 10000;

    FakePlatform fake {};
    ControllerPlatform platform = fakePlatform(fake);
    auto server = std::make_shared<FakeWindowServer>();
    auto worker = std::make_shared<ManualWorker>();
    // Shared pointers are kept here because the platform is moved into the controller below, while
    // this function still adds windows and drains the worker.
    platform.windowServer = server;
    platform.worker = worker;
    FakeScreenCaptureLog log;
    log.preflight = true;
    ScreenCaptureAccess access(std::make_unique<FakeScreenCaptureSystem>(log));
    NativeController controller(std::move(platform));
    controller.setScreenAccess(access);
    controller.start();
    fake.workspace->setApps({"700|mail|/apps/mail.desktop|Mail"});
    controller.configure(
        {{"pinned", {{{"id", "mail"}, {"name", "Mail"}, {"path", "/apps/mail.desktop"}, {"policy", "always"}}}}});
    // Both windows carry 700, the number that begins the mail entry passed to setApps.
    server->add(1, 700, 1440, 900, "Inbox");
    server->add(2, 700, 800, 600, "Drafts");
    server->list.frontToBack = {1, 2};

    // Each round shows a real image, steps once and closes, like a user passing over the icon.
    const auto round = [&] {
        controller.hover(0);
        worker->drain();
        controller.previewStep(1);
        worker->drain();
        controller.closeCard();
        worker->drain();
        // No event loop is running, and processEvents alone leaves deleteLater objects alive, so
        // they are flushed explicitly; otherwise they would pile up and count as growth.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    };
    // Warm-up rounds let one-time allocations happen before the first reading.
    for (int i = 0; i < 200; ++i)
        round();
    const long before = residentKiB();
    for (int i = 0; i < rounds; ++i)
        round();
    const long after = residentKiB();
    std::printf("rounds %d  frames per card 2  RSS before %ld KiB  after %ld KiB  growth %ld KiB\n", rounds, before,
                after, after - before);
    controller.stop();
    // Growth of 500 KiB gives status 0 and 1024 KiB gives 1; a shrinking process also passes.
    return after - before < 1024 ? 0 : 1;
}
