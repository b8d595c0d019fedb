// The envelope around every command: thread check, request parsing, response encoding.
#include "native/core/dispatcher.h"
#include "base/i18n.h"

#include <cstring>
#include <string_view>

#include "base/nesting.h"
#include "native/controller/controller_platform.h"
#include "native/controller/native_controller.h"
#include "native/core/main_thread.h"
#include "native/core/response.h"
#include "native/dock/applications.h"
#include "native/platform/worker.h"
#include "native/preview/screen_capture_access.h"

namespace tabulo {
namespace {

constexpr int invalidRequestCode = 1;
constexpr int commandThrewCode = 5;

Result<nlohmann::json> parseRequest(const char* request)
{
    if (!request)
        return fail(invalidRequestCode, base::translated(QT_TRANSLATE_NOOP("Tolvane", "无效请求")));
    // Commands copy and convert their arguments recursively; nesting this deep is never real.
    if (base::jsonTextNesting(request, base::maxJsonNesting) > base::maxJsonNesting)
        return fail(invalidRequestCode,
                    base::translated(QT_TRANSLATE_NOOP("Tolvane", "无效请求：嵌套超过 "))
                        + std::to_string(base::maxJsonNesting) + base::translated(QT_TRANSLATE_NOOP("Tolvane", " 层")));
    try {
        return nlohmann::json::parse(request);
    } catch (const nlohmann::json::exception& e) {
        return fail(invalidRequestCode, e.what());
    }
}

char* copyOut(const std::string& text) { return strdup(text.c_str()); }

// The host's poll asks this four times a second for the program's whole life, and nearly
// always nothing is queued: that answer is a fixed text, given without parsing or encoding.
constexpr std::string_view pollRequest = R"({"args":null,"command":"events"})";
constexpr const char* nothingQueued = R"({"data":[],"ok":true})";
// The host asks for the snapshot every 2 s, and at rest its answer does not change.
constexpr std::string_view snapshotRequest = R"({"args":null,"command":"snapshot"})";

} // namespace

Dispatcher::Dispatcher(ScreenCaptureAccess& screenAccess, PlatformFactory makePlatform)
    : screenAccess_(screenAccess)
    , makePlatform_(std::move(makePlatform))
{
    if (!makePlatform_)
        makePlatform_ = [this] {
            // Only the worker: the controller makes the rest once its status window is up.
            ControllerPlatform platform;
            platform.worker = worker();
            platform.catalog = applications();
            return platform;
        };
}

Dispatcher::~Dispatcher()
{
    if (controller_)
        controller_->stop();
    // The catalog's late completions check their own lifetime; it goes before the worker.
    applications_.reset();
}

std::shared_ptr<Worker> Dispatcher::worker()
{
    if (!worker_)
        worker_ = makeThreadWorker("tabulo-worker");
    return worker_;
}

std::shared_ptr<AppCatalog> Dispatcher::applications()
{
    if (!applications_)
        applications_ = dock::makeApplicationCatalog(worker().get(), listInstalled_);
    return applications_;
}

// The answer kept from the last snapshot while neither its lists nor its other members changed;
// those members are few, so comparing them costs little beside writing the lists out again.
std::optional<std::string> Dispatcher::snapshotText()
{
    try {
        NativeController::SnapshotParts parts = controller_->snapshotParts();
        if (snapshotAnswer_ && snapshotAnswer_->controller == controller_.get() && snapshotAnswer_->parts == parts)
            return snapshotAnswer_->text;
        nlohmann::json data = parts.rest;
        controller_->addSnapshotLists(data);
        std::optional<std::string> text = encodeSuccess(data);
        if (!text)
            return std::nullopt;
        ++snapshotsWritten_;
        snapshotAnswer_ = SnapshotAnswer {controller_.get(), std::move(parts), *text};
        return text;
    } catch (const std::exception&) {
        return std::nullopt; // the ordinary way answers, with its error
    }
}

Result<nlohmann::json> Dispatcher::dispatchRequest(const nlohmann::json& root)
{
    if (!root.is_object())
        return fail(invalidRequestCode, base::translated(QT_TRANSLATE_NOOP("Tolvane", "无效请求")));
    auto command = root.find("command");
    if (command == root.end() || !command->is_string())
        return fail(invalidRequestCode, base::translated(QT_TRANSLATE_NOOP("Tolvane", "无效请求")));
    // Arguments that are missing, null or not an object read as an empty object.
    static const nlohmann::json noArguments = nlohmann::json::object();
    auto args = root.find("args");
    try {
        return dispatch(command->get_ref<const std::string&>(),
                        args != root.end() && args->is_object() ? *args : noArguments);
    } catch (const std::exception& e) {
        return fail(commandThrewCode, e.what());
    }
}

std::string Dispatcher::call(const char* request)
{
    if (request && request == pollRequest && !(controller_ && controller_->hasEvents()))
        return nothingQueued;
    if (request && request == snapshotRequest && controller_)
        if (std::optional<std::string> text = snapshotText())
            return std::move(*text);
    try {
        const Result<nlohmann::json> parsed = parseRequest(request);
        Result<nlohmann::json> result = parsed ? dispatchRequest(*parsed) : std::unexpected(parsed.error());
        std::optional<std::string> text = result ? encodeSuccess(*result) : encodeFailure(result.error().description);
        if (text)
            return std::move(*text);
    } catch (...) {
        // Only something that is not even a std::exception lands here; nothing may escape.
    }
    return encodingFailedResponse;
}

char* tabuloCall(const char* request)
{
    try {
        if (!onMainThread())
            return strdup(mainThreadRequiredResponse);
        ensureApplication();
        // Never destroyed: the controller's windows must not outlive the application at exit.
        // Never destroyed: a late permission answer may arrive while static destructors run.
        static ScreenCaptureAccess* screenAccess = new ScreenCaptureAccess(makeX11ScreenCaptureSystem());
        static Dispatcher* dispatcher = new Dispatcher(*screenAccess);
        return copyOut(dispatcher->call(request));
    } catch (...) {
        return strdup(encodingFailedResponse);
    }
}

} // namespace tabulo
