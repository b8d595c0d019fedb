// Restarting the Dock so that it reads its preferences again.
#pragma once

#include <memory>

#include "native/model/result.h"

namespace tabulo::dock {

class DockRestarter {
public:
    virtual ~DockRestarter() = default;
    // The restart command's exit status, or the reason it could not be started.
    virtual Result<int> restart() = 0;
};

// "/usr/bin/killall Dock", waited for on the calling thread; no Dock running counts as done.
class KillallRestarter final : public DockRestarter {
public:
    Result<int> restart() override;
};

std::unique_ptr<DockRestarter> systemDockRestarter();

} // namespace tabulo::dock
