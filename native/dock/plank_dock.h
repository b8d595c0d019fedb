// Plank as the Dock: its hide settings per enabled dock, and its launchers in dock order.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "native/dock/launcher_import.h"
#include "native/dock/preference_domain.h"

namespace tabulo::dock {

// "autohide" is hide-mode auto (false for every other mode), "autohide-delay" is unhide-delay in
// seconds; the source state holds each dock's own values, null where a key is at its default.
// Plank applies changes live, so the values are written at synchronise.
class PlankDomain final : public PreferenceDomain {
public:
    std::optional<nlohmann::json> copyValue(const std::string& key) override;
    void setValue(const std::string& key, const nlohmann::json& value) override;
    bool synchronize() override;

private:
    std::map<std::string, nlohmann::json> pending_;
};

// The names in net.launchpad.plank "enabled-docks"; nothing when Plank's schema is missing.
std::optional<std::vector<std::string>> plankDocks();

// Each enabled dock's "Launcher=" URLs: its "dock-items" first, then launcher files it does not
// list, by name (Plank shows those too). `configHome` holds "plank/<dock>/launchers".
class PlankLaunchers final : public DockLaunchers {
public:
    explicit PlankLaunchers(std::string configHome);
    std::optional<std::vector<std::string>> launchers() override;

private:
    std::string configHome_;
};

} // namespace tabulo::dock
