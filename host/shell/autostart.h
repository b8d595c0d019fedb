// Open at login as an XDG autostart entry that starts the bundle's executable.
#pragma once

#include <optional>
#include <string>

#include "base/result.h"

namespace host {

// The Exec value for `path`, quoted by the desktop-entry rules (and the value escapes on
// top), "%" doubled; nullopt for a path that an Exec line cannot carry (control characters).
std::optional<std::string> desktopExecValue(const std::string& path);

class Autostart {
public:
    // `directory`: the autostart folder ($XDG_CONFIG_HOME/autostart); `executable`: what to start.
    Autostart(std::string directory, std::string executable);

    // An entry of ours exists and is not disabled.
    bool enabled() const;
    // Disabling an absent entry succeeds.
    base::Result<> setEnabled(bool enabled);
    std::string entryPath() const;

    // $XDG_CONFIG_HOME/autostart, or ~/.config/autostart.
    static std::string defaultDirectory();

private:
    std::string directory_;
    std::string executable_;
};

} // namespace host
