// Whole numbers read from JSON: one reading and one range (64-bit signed) for host and library.
#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

namespace base {

enum class IntegerReading { Integer, AboveRange, BelowRange, NotInteger };

struct JsonInteger {
    IntegerReading reading = IntegerReading::NotInteger;
    int64_t value = 0; // the number itself when it is an Integer, else 0
};

// A JSON number whose value is integral (2 and 2.0 alike). Integral numbers outside 64 bits are
// above or below the range; fractions, infinities, texts, booleans and null are not integers.
JsonInteger readInteger(const nlohmann::json& value);

// The number when it is an integer within the range; nothing otherwise.
std::optional<int64_t> integerValue(const nlohmann::json& value);

// The number pulled into [low, high]; integers beyond 64 bits land on the nearer end.
std::optional<int64_t> clampedInteger(const nlohmann::json& value, int64_t low, int64_t high);

} // namespace base
