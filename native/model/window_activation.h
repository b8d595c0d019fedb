// Which of an application's windows a click brings forward, and whether the desktop must change first.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tabulo {

// The desktop number a window shows on when it is on all of them (_NET_WM_DESKTOP).
inline constexpr uint32_t everyDesktop = 0xFFFFFFFF;

struct ActivationWindow {
    uint32_t id = 0;
    std::optional<uint32_t> desktop; // none when the window names no desktop: counts as here
    bool normal = false; // an application window, not a dialog, menu or utility
};

struct ActivationChoice {
    uint32_t window = 0; // 0: nothing to activate
    std::optional<uint32_t> switchTo; // the desktop to switch to first; none to stay
    bool operator==(const ActivationChoice&) const = default;
};

// `windows` bottom to top, so the last one is the most recently raised. A window on the current
// desktop wins (the top-most normal one, else the top-most of any kind; a minimised one counts,
// activating it restores it); with none here, the application's top-most window elsewhere, after
// a switch to its desktop. `current` none (no desktops known) counts every window as here.
ActivationChoice chooseActivation(const std::vector<ActivationWindow>& windows, std::optional<uint32_t> current);

} // namespace tabulo
