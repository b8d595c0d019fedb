// Command arguments are read only from their own JSON type; everything else counts as absent.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "native/core/arguments.h"

namespace tabulo {
namespace {

using nlohmann::json;

// A number counts by its value, not by how it was written: 2.0 gives 2, while 2.5 is refused
// rather than rounded.
TEST(Arguments, IntegersOnlyFromIntegralNumbersThatFit)
{
    // The limits are uneven. The largest int64_t is 2^63 - 1, so 2^63 is refused both as an
    // unsigned integer and as a double, while -2^63 fits exactly and gives INT64_MIN.
    const struct {
        const char* name;
        json args;
        std::optional<int64_t> expected;
    } cases[] = {
        {"missing", json::object(), std::nullopt},
        {"positive", {{"step", 3}}, 3},
        {"negative", {{"step", -2}}, -2},
        {"integral double", {{"step", 2.0}}, 2},
        {"fraction", {{"step", 2.5}}, std::nullopt},
        {"text", {{"step", "2"}}, std::nullopt},
        {"boolean", {{"step", true}}, std::nullopt},
        {"null", {{"step", nullptr}}, std::nullopt},
        {"largest", {{"step", INT64_MAX}}, INT64_MAX},
        {"unsigned beyond 64-bit signed", {{"step", uint64_t {1} << 63}}, std::nullopt},
        {"double beyond 64 bits", {{"step", 1e300}}, std::nullopt},
        {"-2^63 as double", {{"step", -9223372036854775808.0}}, INT64_MIN},
        {"2^63 as double", {{"step", 9223372036854775808.0}}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(integerArgument(c.args, "step"), c.expected) << c.name;
}

TEST(Arguments, BooleansAndTextsOnlyFromTheirOwnType)
{
    EXPECT_EQ(booleanArgument({{"dark", true}}, "dark"), true);
    // A false that was sent is a value of its own and must stay distinct from an absent argument,
    // which gives nullopt.
    EXPECT_EQ(booleanArgument({{"dark", false}}, "dark"), false);
    // Neither the number 1 nor the text "true" is converted; both read as if the argument had not
    // been sent.
    EXPECT_EQ(booleanArgument({{"dark", 1}}, "dark"), std::nullopt);
    EXPECT_EQ(booleanArgument({{"dark", "true"}}, "dark"), std::nullopt);
    EXPECT_EQ(booleanArgument(json::object(), "dark"), std::nullopt);

    EXPECT_EQ(textArgument({{"path", "/tmp/x"}}, "path"), "/tmp/x");
    // An empty text is present, so a caller that wants a non-empty one has to check for that
    // itself.
    EXPECT_EQ(textArgument({{"path", ""}}, "path"), "");
    EXPECT_EQ(textArgument({{"path", 5}}, "path"), std::nullopt);
    // An array is not unwrapped, even when its single element is a text.
    EXPECT_EQ(textArgument({{"path", json::array({"a"})}}, "path"), std::nullopt);
}

} // namespace
} // namespace tabulo
