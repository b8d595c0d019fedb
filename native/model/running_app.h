// One running application as the workspace reports it.
#pragma once

#include <cstdint>
#include <string>

namespace tabulo {

enum class ActivationPolicy { Regular, Accessory, Prohibited };

struct RunningApp {
    int32_t processIdentifier = 0;
    std::string bundleIdentifier; // empty when the application has none
    std::string bundlePath; // empty when unknown
    std::string localizedName; // empty when unknown
    ActivationPolicy activationPolicy = ActivationPolicy::Prohibited;
    bool terminated = false;
    bool operator==(const RunningApp&) const = default;
};

} // namespace tabulo
