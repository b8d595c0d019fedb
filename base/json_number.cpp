// The one reader of whole numbers in JSON.
#include "base/json_number.h"

#include <algorithm>
#include <cmath>

namespace base {

JsonInteger readInteger(const nlohmann::json& value)
{
    // is_number_integer() also holds for unsigned values, so those are left to the branch below;
    // taken here, 18446744073709551615 would come out as -1.
    if (value.is_number_integer() && !value.is_number_unsigned())
        return {IntegerReading::Integer, value.get<int64_t>()};
    if (value.is_number_unsigned()) {
        const uint64_t n = value.get<uint64_t>();
        if (n > static_cast<uint64_t>(INT64_MAX))
            return {IntegerReading::AboveRange, 0};
        return {IntegerReading::Integer, static_cast<int64_t>(n)};
    }
    if (!value.is_number_float())
        return {};
    const double d = value.get<double>();
    // Infinity equals its own truncation, so without isfinite it would pass as a number above the
    // range. 2.0 goes on, 2.5 stops here.
    if (!std::isfinite(d) || std::trunc(d) != d)
        return {};
    // 2^63 itself is out of range; every double below it converts exactly.
    if (d >= 9223372036854775808.0)
        return {IntegerReading::AboveRange, 0};
    // Strict, because -2^63 itself fits; the cast below then only sees values that int64_t can
    // hold.
    if (d < -9223372036854775808.0)
        return {IntegerReading::BelowRange, 0};
    return {IntegerReading::Integer, static_cast<int64_t>(d)};
}

std::optional<int64_t> integerValue(const nlohmann::json& value)
{
    const JsonInteger n = readInteger(value);
    if (n.reading != IntegerReading::Integer)
        return std::nullopt;
    return n.value;
}

std::optional<int64_t> clampedInteger(const nlohmann::json& value, int64_t low, int64_t high)
{
    const JsonInteger n = readInteger(value);
    switch (n.reading) {
    case IntegerReading::Integer:
        // std::clamp needs low <= high, which is left to the caller.
        return std::clamp(n.value, low, high);
    case IntegerReading::AboveRange:
        // n.value is 0 here, so clamping it would be wrong: 2^63 with [1, 10] must give 10, not 1.
        return high;
    case IntegerReading::BelowRange:
        return low;
    case IntegerReading::NotInteger:
        break;
    }
    return std::nullopt;
}

} // namespace base
