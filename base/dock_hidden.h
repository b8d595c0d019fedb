// When the Dock counts as hidden: auto-hide on, with a delay so long that it never shows.
#pragma once

#include <nlohmann/json.hpp>

#include "base/i18n.h"

namespace base {

// "autohide-delay" of the hidden state: ten years, so the Dock never pops up.
inline constexpr double dockHiddenDelay = 315360000.0;

// {"autohide": true, "autohide-delay": dockHiddenDelay}; anything else is not hidden.
bool dockIsHidden(const nlohmann::json& settings);

// Why the Dock can be neither read nor written on a desktop without one. The library fails with
// it and the host recognises it by its text, the only part of an error that crosses the bridge.
inline constexpr const char* noDockNotice =
    QT_TRANSLATE_NOOP("Tolvane", "未检测到 Dock：本桌面没有运行 Plank 或 GNOME 的 Dock，无法隐藏或导入。");

} // namespace base
