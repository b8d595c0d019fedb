// The activation rule, free of any display.
#include "native/model/window_activation.h"

namespace tabulo {

namespace {

bool here(const ActivationWindow& w, std::optional<uint32_t> current)
{
    return !current || !w.desktop || *w.desktop == everyDesktop || *w.desktop == *current;
}

// The top-most normal window among those `take` accepts, else the top-most of any kind.
template <class Take>
const ActivationWindow* topMost(const std::vector<ActivationWindow>& windows, Take take)
{
    const ActivationWindow* any = nullptr;
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (!take(*it))
            continue;
        if (it->normal)
            return &*it;
        if (!any)
            any = &*it;
    }
    return any;
}

} // namespace

ActivationChoice chooseActivation(const std::vector<ActivationWindow>& windows, std::optional<uint32_t> current)
{
    const auto onThisDesktop = [&](const ActivationWindow& window) { return here(window, current); };
    if (const ActivationWindow* local = topMost(windows, onThisDesktop))
        return {local->id, std::nullopt};
    const ActivationWindow* elsewhere = topMost(windows, [](const ActivationWindow&) { return true; });
    if (!elsewhere)
        return {};
    return {elsewhere->id, elsewhere->desktop};
}

} // namespace tabulo
