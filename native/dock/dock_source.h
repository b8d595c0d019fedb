// The Dock this desktop runs, as a preference domain, a restarter and an import source.
#pragma once

#include <memory>

#include "native/dock/dock_restarter.h"
#include "native/dock/launcher_import.h"
#include "native/dock/preference_domain.h"
#include "native/platform/dock_choice.h"

namespace tabulo::dock {

// The member of the Dock settings object (and so of the host's backup) that holds what a dock
// needs beyond "autohide" and "autohide-delay" to restore exactly: {"source": …, …}.
inline constexpr const char* sourceStateKey = "source-state";

struct DockSource {
    DockKind kind = DockKind::PropertyList;
    std::unique_ptr<PreferenceDomain> domain;
    std::unique_ptr<DockRestarter> restarter;
    // Nothing for the property-list Dock, which imports its own "persistent-apps".
    std::unique_ptr<DockLaunchers> launchers;
};

DockSource openDockSource(DockKind kind);
// The chosen dock of this desktop.
DockSource openDockSource();

} // namespace tabulo::dock
