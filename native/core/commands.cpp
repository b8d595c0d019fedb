// The command table: each name the bridge accepts, tested in this order, and what it does.
#include "base/i18n.h"
#include <string_view>

#include "native/controller/controller_platform.h"
#include "native/controller/native_controller.h"
#include "native/core/arguments.h"
#include "native/core/dispatcher.h"
#include "native/dock/applications.h"
#include "native/dock/dock.h"
#include "native/platform/accessibility.h"
#include "native/platform/reveal.h"
#include "native/preview/screen_capture_access.h"
#include "native/settings/settings_controller.h"

namespace tabulo {

using nlohmann::json;

struct Dispatcher::Command {
    std::string_view name;
    Result<json> (Dispatcher::*run)(const json& args);
};

const Dispatcher::Command Dispatcher::commands[] = {
    {"start", &Dispatcher::start},
    {"configure", &Dispatcher::configure},
    {"settingsUpdate", &Dispatcher::settingsUpdate},
    {"settingsShow", &Dispatcher::settingsShow},
    {"settingsHide", &Dispatcher::settingsHide},
    {"settingsTab", &Dispatcher::settingsTab},
    {"qaSelfPreview", &Dispatcher::qaSelfPreview},
    {"screenPermission", &Dispatcher::screenPermission},
    {"screenRetry", &Dispatcher::screenRetry},
    {"import", &Dispatcher::dockImport},
    {"installed", &Dispatcher::installed},
    {"snapshot", &Dispatcher::snapshot},
    {"appearance", &Dispatcher::appearance},
    {"capture", &Dispatcher::capture},
    {"events", &Dispatcher::events},
    {"permission", &Dispatcher::permission},
    {"launch", &Dispatcher::launch},
    {"reveal", &Dispatcher::reveal},
    {"all", &Dispatcher::all},
    {"focusStrip", &Dispatcher::focusStrip},
    {"dockSuspend", &Dispatcher::dockSuspend},
    {"dockRead", &Dispatcher::dockRead},
    {"dockWrite", &Dispatcher::dockWrite},
    {"previewStep", &Dispatcher::previewStep},
    {"closeCard", &Dispatcher::closeCard},
    {"scroll", &Dispatcher::scroll},
    {"hover", &Dispatcher::hover},
    {"stop", &Dispatcher::stop},
};

namespace {

constexpr int unknownCommandCode = 1;
constexpr int qaDockWriteCode = 4;
constexpr int selfPreviewCode = 5;

json none() { return json::object(); }

} // namespace

Result<json> Dispatcher::dispatch(const std::string& command, const json& args)
{
    for (const Command& entry : commands) {
        if (entry.name == command)
            return (this->*entry.run)(args);
    }
    return fail(unknownCommandCode, base::translated(QT_TRANSLATE_NOOP("Tolvane", "未知原生操作")));
}

NativeController* Dispatcher::stripController() const
{
    return controller_ && controller_->hasStrip() ? controller_.get() : nullptr;
}

// A second start tears the earlier controller down first, so no status item, timer or
// observer is left behind without an owner; its queued events go with it.
Result<json> Dispatcher::start(const json& args)
{
    if (controller_) {
        controller_->stop();
        controller_.reset();
    }
    // A later controller may live at the same address: its lists are its own.
    snapshotAnswer_.reset();
    ControllerPlatform platform = makePlatform_();
    platform.screenAccess = &screenAccess_;
    auto controller = std::make_shared<NativeController>(std::move(platform));
    controller->setQaMode(booleanArgument(args, "qaMode").value_or(false));
    controller->setScreenAccess(screenAccess_);
    controller_ = controller;
    controller->start();
    return none();
}

Result<json> Dispatcher::configure(const json& args)
{
    if (controller_)
        controller_->configure(args);
    return none();
}

Result<json> Dispatcher::settingsUpdate(const json& args)
{
    if (controller_)
        controller_->settings().update(args);
    return none();
}

Result<json> Dispatcher::settingsShow(const json&)
{
    if (controller_) {
        controller_->settings().show();
        // The add page offers the installed list: have it sorted by the time it is opened.
        if (!listInstalled_->exchange(true))
            applications()->reload();
    }
    return none();
}

Result<json> Dispatcher::settingsHide(const json&)
{
    if (controller_)
        controller_->settings().hide();
    return none();
}

Result<json> Dispatcher::settingsTab(const json& args)
{
    if (controller_) {
        auto tab = args.find("tab");
        controller_->settings().setTab(tab != args.end() ? *tab : json());
    }
    return none();
}

// The test window it opens is not built yet; answering success would hide that from the acceptance run.
Result<json> Dispatcher::qaSelfPreview(const json&)
{
    if (NativeController* controller = stripController(); controller && controller->qaMode())
        if (base::Result<> shown = controller->qaSelfPreview(); !shown)
            return fail(selfPreviewCode, shown.error().description);
    return none();
}

Result<json> Dispatcher::screenPermission(const json&)
{
    screenAccess_.request();
    return none();
}

// The answer arrives later; by then the controller may be stopped or replaced, and only the
// one that asked hears about it.
Result<json> Dispatcher::screenRetry(const json&)
{
    std::weak_ptr<NativeController> asker = controller_;
    screenAccess_.probe([asker](bool granted) {
        std::shared_ptr<NativeController> controller = asker.lock();
        if (!controller)
            return;
        if (granted)
            controller->screenAccessConfirmed();
        controller->emit({{"kind", "screenResult"},
                          {"message",
                           granted ? base::translated(QT_TRANSLATE_NOOP("Tolvane", "屏幕录制权限已生效。"))
                                   : base::translated(QT_TRANSLATE_NOOP(
                                       "Tolvane", "权限尚未对当前进程生效；已授权请重新打开砚舟。"))}});
    });
    return none();
}

// Import answers at once: before the worker's first reading of the application folders is in (a
// library driven alone, or called at once after start), it reads them here rather than look
// anything up in an empty index.
Result<json> Dispatcher::dockImport(const json&) { return dock::dockImport(applications()->indexNow()); }

// Until a reading that made the list is in, the answer is null, and the host's waiting task asks again.
Result<json> Dispatcher::installed(const json&)
{
    std::shared_ptr<const AppIndex> index = applications()->index();
    // The list is sorted with the reading, on the worker: the first question starts a reading that makes it.
    if (index && index->installed().is_null() && !listInstalled_->exchange(true))
        applications_->reload();
    if (!index || index->installed().is_null())
        return json(nullptr);
    return index->installed();
}

Result<json> Dispatcher::snapshot(const json&) { return controller_ ? controller_->snapshot() : none(); }

Result<json> Dispatcher::appearance(const json& args)
{
    std::optional<bool> dark = booleanArgument(args, "dark");
    if (NativeController* controller = stripController(); controller && dark)
        controller->setAppearance(*dark);
    return none();
}

Result<json> Dispatcher::capture(const json& args)
{
    std::optional<std::string> directory = textArgument(args, "directory");
    if (controller_ && directory)
        controller_->capture(*directory);
    return none();
}

Result<json> Dispatcher::events(const json&) { return controller_ ? controller_->takeEvents() : json::array(); }

Result<json> Dispatcher::permission(const json& args)
{
    // The running controller's tray keeps its answer fresh on the worker; a bus that stopped
    // answering must not hold this call.
    const bool trusted =
        controller_ ? controller_->trusted() : accessibilityTrusted(booleanArgument(args, "prompt").value_or(false));
    if (controller_) {
        controller_->refresh(false);
        controller_->scanExtras();
    }
    return json {{"trusted", trusted}};
}

Result<json> Dispatcher::launch(const json& args)
{
    std::optional<AppEntry> entry = AppEntry::fromDictionary(args);
    if (entry && controller_)
        controller_->launch(*entry);
    return none();
}

Result<json> Dispatcher::reveal(const json& args)
{
    if (std::optional<std::string> path = textArgument(args, "path"))
        revealInFileViewer(*path);
    return none();
}

Result<json> Dispatcher::all(const json&)
{
    if (controller_)
        controller_->allMenu();
    return none();
}

Result<json> Dispatcher::focusStrip(const json&)
{
    if (controller_)
        controller_->focusStrip();
    return none();
}

Result<json> Dispatcher::dockSuspend(const json&)
{
    if (controller_)
        controller_->dockSuspend();
    return none();
}

Result<json> Dispatcher::dockRead(const json&) { return dock::dockRead(); }

Result<json> Dispatcher::dockWrite(const json& args)
{
    if (controller_ && controller_->qaMode())
        return fail(qaDockWriteCode, base::translated(QT_TRANSLATE_NOOP("Tolvane", "验收模式禁用 Dock 写入")));
    return dock::dockWrite(args);
}

Result<json> Dispatcher::previewStep(const json& args)
{
    if (controller_)
        controller_->previewStep(integerArgument(args, "step").value_or(1));
    return none();
}

Result<json> Dispatcher::closeCard(const json&)
{
    if (controller_)
        controller_->closeCard();
    return none();
}

Result<json> Dispatcher::scroll(const json& args)
{
    if (NativeController* controller = stripController())
        controller->scrollStrip(integerArgument(args, "step").value_or(1));
    return none();
}

Result<json> Dispatcher::hover(const json& args)
{
    std::optional<int64_t> index = integerArgument(args, "index");
    if (NativeController* controller = stripController(); controller && index)
        controller->hover(*index);
    return none();
}

// Forgotten only after stop, which breaks the strip's reference back to the controller.
Result<json> Dispatcher::stop(const json&)
{
    if (controller_) {
        controller_->stop();
        controller_.reset();
    }
    // A later controller may live at the same address: its lists are its own.
    snapshotAnswer_.reset();
    return none();
}

} // namespace tabulo
