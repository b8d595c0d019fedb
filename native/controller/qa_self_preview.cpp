// The acceptance run's self-preview: the test window and a hover card for the program's own window.
#include "native/controller/controller_impl.h"
#include "base/i18n.h"
#include "native/controller/qa_preview_window.h"
#include "native/platform/appearance.h"
#include "native/strip/brand.h"
#include "native/strip/strip_layout.h"

namespace tabulo {

std::string NativeController::qaSelfPreview()
{
    if (!d->qaMode)
        return {};
    d->closeCard();
    if (!d->qaPreviewWindow) {
        d->qaPreviewWindow = std::make_unique<QaPreviewWindow>();
        applyAppearance(d->qaPreviewWindow.get(), d->appearance);
    }
    d->qaPreviewWindow->bringToFront();
    d->refresh(false);

    std::optional<AppEntry> own = d->ownEntry();
    if (!own)
        return base::translated(QT_TRANSLATE_NOOP("Tolvane", "找不到砚舟自身的运行记录"));
    const StripLayout layout(static_cast<int64_t>(d->visibleEntries.size()), d->maxIconCount, StatusItem::thickness);
    return d->showSelfPreview(*own, layout.app(0));
}

std::optional<AppEntry> NativeController::Impl::ownEntry() const
{
    if (!platform.workspace)
        return std::nullopt;
    for (const auto& app : platform.workspace->runningApplications())
        if (app.processIdentifier == platform.ownProcess && !app.terminated) {
            AppEntry own = AppEntry::fromRunning(app);
            // Started from the bundle, the process has no desktop entry to lend it a name.
            own.name = std::string(Brand::name);
            return own;
        }
    return std::nullopt;
}

// Opens the card at once, without the hover delay, over the icon's slot.
std::string NativeController::Impl::showSelfPreview(const AppEntry& entry, const Rect& slot)
{
    showCard(entry, slot);
    return card ? std::string() : std::string(base::translated(QT_TRANSLATE_NOOP("Tolvane", "窗口预览尚不可用")));
}

} // namespace tabulo
