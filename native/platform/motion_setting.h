// The desktop's reduce-motion setting and the notice that it changed.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tabulo {

class MotionSetting {
public:
    virtual ~MotionSetting() = default;
    virtual bool reduceMotion() const = 0;
    // Called after every change of the setting.
    virtual void setObserver(std::function<void()> changed) = 0;
};

// The desktop's animation switch, read through GSettings from the schemas in schemaDirectory
// (the installed ones when empty); where the schema or the key is missing, motion is never reduced.
std::unique_ptr<MotionSetting> makeMotionSetting(const std::string& schemaDirectory = {});

} // namespace tabulo
