// Whole numbers in JSON: the one reading every command, event and preference uses.
#include <gtest/gtest.h>

#include "base/json_number.h"

namespace base {
namespace {

using nlohmann::json;

// integerValue gives a value only for whole numbers that fit int64_t, while clampedInteger also
// pulls finite numbers beyond that range to the nearer bound.
TEST(JsonNumber, OneReadingForEveryValue)
{
    // Up to this magnitude a double holds every whole number exactly.
    const int64_t twoTo53 = int64_t {1} << 53;
    const struct {
        const char* name;
        json value;
        std::optional<int64_t> integer;
        std::optional<int64_t> clamped; // into [2, 12]
    } cases[] = {
        {"-2^53", -twoTo53, -twoTo53, 2},
        {"2^53", twoTo53, twoTo53, 12},
        {"-2^53 as double", -9007199254740992.0, -twoTo53, 2},
        {"2.0", 2.0, 2, 2},
        {"largest", INT64_MAX, INT64_MAX, 12},
        {"above 64 bits, unsigned", uint64_t {1} << 63, std::nullopt, 12},
        {"-2^63 as double", -9223372036854775808.0, INT64_MIN, 2},
        {"2^63 as double", 9223372036854775808.0, std::nullopt, 12},
        {"1e300", 1e300, std::nullopt, 12},
        {"-1e300", -1e300, std::nullopt, 2},
        {"1.5", 1.5, std::nullopt, std::nullopt},
        {"\"3\"", "3", std::nullopt, std::nullopt},
        {"true", true, std::nullopt, std::nullopt},
        {"null", nullptr, std::nullopt, std::nullopt},
        {"infinity", std::numeric_limits<double>::infinity(), std::nullopt, std::nullopt},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // Both readings run on the same value, so a row shows where they differ.
        EXPECT_EQ(integerValue(c.value), c.integer) << c.name;
        EXPECT_EQ(clampedInteger(c.value, 2, 12), c.clamped) << c.name;
    }
}

} // namespace
} // namespace base
