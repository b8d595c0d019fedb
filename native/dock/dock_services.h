// The Dock as this desktop offers it: its preference domain and its restart, opened by one factory.
#pragma once

#include <functional>
#include <memory>

#include "native/dock/dock_restarter.h"
#include "native/dock/preference_domain.h"

namespace tabulo::dock {

struct DockServices {
    std::unique_ptr<PreferenceDomain> domain;
    std::unique_ptr<DockRestarter> restarter;
};

// Each call opens fresh objects, so work on the worker thread holds a copy of its own. Another
// Dock source is chosen here.
using DockFactory = std::function<DockServices()>;

// The dock chosen for this desktop, with its restart.
DockServices openSystemDock();

} // namespace tabulo::dock
