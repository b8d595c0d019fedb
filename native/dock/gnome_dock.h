// GNOME's dock (Dash to Dock and Ubuntu Dock share one schema) as the Dock, and its favourites.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "native/dock/launcher_import.h"
#include "native/dock/preference_domain.h"

namespace tabulo::dock {

inline constexpr const char* dashToDockSchema = "org.gnome.shell.extensions.dash-to-dock";

// "autohide" is true when the dock is not fixed, hides automatically and does not intellihide;
// "autohide-delay" is show-delay. The source state holds the four keys' own values, null where a
// key is at its default. The dock applies changes live, so the values are written at synchronise.
class GnomeDockDomain final : public PreferenceDomain {
public:
    std::optional<nlohmann::json> copyValue(const std::string& key) override;
    void setValue(const std::string& key, const nlohmann::json& value) override;
    bool synchronize() override;

private:
    std::map<std::string, nlohmann::json> pending_;
};

// org.gnome.shell "favorite-apps": desktop-file ids in dock order.
class GnomeFavorites final : public DockLaunchers {
public:
    std::optional<std::vector<std::string>> launchers() override;
};

} // namespace tabulo::dock
