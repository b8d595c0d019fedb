// The call envelope and the command table behind tabulo_call.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "native/controller/native_controller.h"
#include "native/model/result.h"

namespace tabulo {

class AppCatalog;
class NativeController;
class ScreenCaptureAccess;
class Worker;
struct ControllerPlatform;

// Makes the system services for each new controller.
using PlatformFactory = std::function<ControllerPlatform()>;

// Never throws; the result is malloc'ed (free with std::free), or null when memory ran out.
// Off the main thread it answers the fixed main-thread refusal without reading the request.
char* tabuloCall(const char* request);

// One library's worth of state: the current controller and the commands acting on it.
// tabuloCall uses a single process-wide instance; tests build their own.
class Dispatcher {
public:
    // Without a factory each controller gets this desktop's services.
    explicit Dispatcher(ScreenCaptureAccess& screenAccess, PlatformFactory makePlatform = {});
    ~Dispatcher();
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    // The response envelope for one request (null allowed). Call on the main thread; never throws.
    std::string call(const char* request);
    // The envelope checks of a parsed request, then its command.
    Result<nlohmann::json> dispatchRequest(const nlohmann::json& root);
    // One command after the envelope checks; "未知原生操作" when the table lacks it.
    Result<nlohmann::json> dispatch(const std::string& command, const nlohmann::json& args);

    NativeController* controller() const { return controller_.get(); }
    // How often the snapshot's answer was written out rather than given again unchanged.
    uint64_t snapshotsWritten() const { return snapshotsWritten_; }

private:
    struct Command;
    static const Command commands[];

    Result<nlohmann::json> start(const nlohmann::json& args);
    Result<nlohmann::json> configure(const nlohmann::json& args);
    Result<nlohmann::json> settingsUpdate(const nlohmann::json& args);
    Result<nlohmann::json> settingsShow(const nlohmann::json& args);
    Result<nlohmann::json> settingsHide(const nlohmann::json& args);
    Result<nlohmann::json> settingsTab(const nlohmann::json& args);
    Result<nlohmann::json> qaSelfPreview(const nlohmann::json& args);
    Result<nlohmann::json> screenPermission(const nlohmann::json& args);
    Result<nlohmann::json> screenRetry(const nlohmann::json& args);
    Result<nlohmann::json> dockImport(const nlohmann::json& args);
    Result<nlohmann::json> installed(const nlohmann::json& args);
    Result<nlohmann::json> snapshot(const nlohmann::json& args);
    Result<nlohmann::json> appearance(const nlohmann::json& args);
    Result<nlohmann::json> capture(const nlohmann::json& args);
    Result<nlohmann::json> events(const nlohmann::json& args);
    Result<nlohmann::json> permission(const nlohmann::json& args);
    Result<nlohmann::json> launch(const nlohmann::json& args);
    Result<nlohmann::json> reveal(const nlohmann::json& args);
    Result<nlohmann::json> all(const nlohmann::json& args);
    Result<nlohmann::json> focusStrip(const nlohmann::json& args);
    Result<nlohmann::json> dockSuspend(const nlohmann::json& args);
    Result<nlohmann::json> dockRead(const nlohmann::json& args);
    Result<nlohmann::json> dockWrite(const nlohmann::json& args);
    Result<nlohmann::json> previewStep(const nlohmann::json& args);
    Result<nlohmann::json> closeCard(const nlohmann::json& args);
    Result<nlohmann::json> scroll(const nlohmann::json& args);
    Result<nlohmann::json> hover(const nlohmann::json& args);
    Result<nlohmann::json> stop(const nlohmann::json& args);

    // The controller with a strip, or null.
    NativeController* stripController() const;
    // The library's one worker thread, made on first use and shared with every controller.
    std::shared_ptr<Worker> worker();
    // The installed applications, read on the worker from the first call on, shared with every
    // controller's workspace.
    std::shared_ptr<AppCatalog> applications();

    // The snapshot's answer as last written; nullopt when it could not be written.
    std::optional<std::string> snapshotText();

    ScreenCaptureAccess& screenAccess_;
    PlatformFactory makePlatform_;
    std::shared_ptr<Worker> worker_;
    std::shared_ptr<AppCatalog> applications_;
    // Set once the installed list was asked for: from then on each reading makes it.
    std::shared_ptr<std::atomic<bool>> listInstalled_ = std::make_shared<std::atomic<bool>>(false);
    // Shared only so late completions (screenRetry) can hold it weakly.
    std::shared_ptr<NativeController> controller_;
    struct SnapshotAnswer {
        const NativeController* controller = nullptr;
        NativeController::SnapshotParts parts;
        std::string text;
    };
    std::optional<SnapshotAnswer> snapshotAnswer_;
    uint64_t snapshotsWritten_ = 0;
};

} // namespace tabulo
