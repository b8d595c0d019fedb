// Writing the response envelope the way the library promises: sorted, compact, `/` as `\/`.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tabulo {

inline constexpr const char* mainThreadRequiredResponse = R"({"ok":false,"error":"主线程要求"})";
inline constexpr const char* encodingFailedResponse = R"({"ok":false,"error":"编码失败"})";

// nullopt when the value holds something JSON cannot represent (NaN, infinity, binary,
// discarded values, invalid UTF-8).
std::optional<std::string> encodeResponse(const nlohmann::json& response);
// {"data": data, "ok": true} and {"error": description, "ok": false}, written as encodeResponse
// would write them without building the envelope object (the poll loop calls four times a second).
std::optional<std::string> encodeSuccess(const nlohmann::json& data);
std::optional<std::string> encodeFailure(const std::string& description);

// The text with every invalid UTF-8 sequence replaced by U+FFFD, so an error message quoting
// raw input can still be sent.
std::string validUtf8(const std::string& text);

} // namespace tabulo
