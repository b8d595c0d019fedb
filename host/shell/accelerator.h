// Accelerator texts of the original shell ("CommandOrControl+Alt+Space") as Qt key combinations.
#pragma once

#include <optional>
#include <string>

#include <QKeyCombination>

namespace host {

// "CommandOrControl", "CmdOrCtrl", "Command" and "Control" all mean Ctrl here; unknown
// modifiers or keys give nullopt.
std::optional<QKeyCombination> parseAccelerator(const std::string& accelerator);

} // namespace host
