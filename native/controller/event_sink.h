// How a part of the controller queues an event for the host.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace tabulo {

using EventSink = std::function<void(const nlohmann::json& event)>;

inline nlohmann::json errorEvent(const std::string& message) { return {{"kind", "error"}, {"message", message}}; }

} // namespace tabulo
