// The one place that turns the dock choice into the objects the Dock flows work on.
#include "native/dock/dock_source.h"

#include <cstdlib>

#include "native/dock/gnome_dock.h"
#include "native/dock/plank_dock.h"

namespace tabulo::dock {

namespace {

// Plank and GNOME's dock follow their settings live.
class LiveDock final : public DockRestarter {
public:
    Result<int> restart() override { return 0; }
};

// No dock runs: nothing can be read, and nothing is written anywhere.
class NoDockDomain final : public PreferenceDomain {
public:
    std::optional<nlohmann::json> copyValue(const std::string&) override { return std::nullopt; }
    void setValue(const std::string&, const nlohmann::json&) override { }
    bool synchronize() override { return false; }
    bool present() override { return false; }
};

std::string configHome()
{
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return config;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.config";
}

} // namespace

DockSource openDockSource(DockKind kind)
{
    DockSource source;
    source.kind = kind;
    switch (kind) {
    case DockKind::Plank:
        source.domain = std::make_unique<PlankDomain>();
        source.restarter = std::make_unique<LiveDock>();
        source.launchers = std::make_unique<PlankLaunchers>(configHome());
        break;
    case DockKind::Gnome:
        source.domain = std::make_unique<GnomeDockDomain>();
        source.restarter = std::make_unique<LiveDock>();
        source.launchers = std::make_unique<GnomeFavorites>();
        break;
    case DockKind::PropertyList:
        source.domain = openDockDomain();
        source.restarter = systemDockRestarter();
        break;
    case DockKind::None:
        source.domain = std::make_unique<NoDockDomain>();
        source.restarter = std::make_unique<LiveDock>();
        break;
    }
    return source;
}

DockSource openDockSource() { return openDockSource(chosenDock()); }

} // namespace tabulo::dock
