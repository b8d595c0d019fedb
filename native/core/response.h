// Writing the response envelope the way the library promises: sorted, compact, `/` as `\/`.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tabulo {

// Fixed answers, written without the encoder but in its form: keys ascending.
inline constexpr const char* mainThreadRequiredResponse = R"({"error":"主线程要求","ok":false})";
inline constexpr const char* encodingFailedResponse = R"({"error":"编码失败","ok":false})";

// nullopt when the value holds something JSON cannot represent (NaN, infinity, binary,
// discarded values). Invalid UTF-8 in a text is written as U+FFFD.
std::optional<std::string> encodeResponse(const nlohmann::json& response);
// {"data": data, "ok": true} and {"error": description, "ok": false}, written as encodeResponse
// would write them without building the envelope object (the poll loop calls four times a second).
std::optional<std::string> encodeSuccess(const nlohmann::json& data);
std::optional<std::string> encodeFailure(const std::string& description);

} // namespace tabulo
