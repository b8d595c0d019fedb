// The host JSON writer's escaping, numbers and layout, and case-insensitive key lookup.
#include "config/json_text.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

struct DumpCase {
    const char* name;
    json value;
    std::string expected;
};

TEST(HostDump, WritesTheHostConventions)
{
    // Keys sort by byte, so the capital C precedes a. Unlike base::validUtf8, which shows a broken
    // sequence as one replacement character, hostDump writes one for each bad byte: the cut
    // sequence gives two, the encoded surrogate three. Doubles with no fraction lose the point,
    // -0.0 loses its sign, and NaN becomes null because JSON has no form for it.
    const std::vector<DumpCase> cases = {
        {"keys ascending", json {{"b", 1}, {"a", 2}, {"C", 3}}, R"({"C":3,"a":2,"b":1})"},
        {"html characters escaped", "<a> & b", R"("\u003ca\u003e \u0026 b")"},
        {"control characters", std::string("a\nb\tc\x01\"\\"), R"("a\nb\tc\u0001\"\\")"},
        {"non-ASCII stays plain", "砚舟 é", "\"砚舟 é\""},
        {"invalid byte replaced",
         std::string("a\xff"
                     "b"),
         "\"a\xef\xbf\xbd"
         "b\""},
        {"truncated sequence replaced", std::string("x\xe7\xa0"), "\"x\xef\xbf\xbd\xef\xbf\xbd\""},
        {"encoded surrogate replaced", std::string("\xed\xa0\x80"), "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
        {"overlong replaced", std::string("\xc0\xaf"), "\"\xef\xbf\xbd\xef\xbf\xbd\""},
        {"integral double", 180.0, "180"},
        {"fraction", 951.5, "951.5"},
        {"large integral double", 315360000.0, "315360000"},
        {"shortest fraction", 0.1, "0.1"},
        {"negative", -2.25, "-2.25"},
        {"negative zero", -0.0, "0"},
        {"huge", 1e21, "1e+21"},
        {"tiny", 1e-7, "1e-7"},
        {"integer", 42, "42"},
        {"unsigned", json(uint64_t {18446744073709551615ULL}), "18446744073709551615"},
        {"not a number", std::nan(""), "null"},
        {"empty containers", json {{"a", json::array()}, {"b", json::object()}}, R"({"a":[],"b":{}})"},
        {"literals", json::array({true, false, nullptr}), "[true,false,null]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(config::hostDump(c.value), c.expected) << c.name;
}

TEST(HostDump, IndentsWithoutTrailingNewline)
{
    const json value = {{"b", json::array({1, json {{"x", "<"}}})}, {"a", json::object()}, {"c", json::array()}};
    // The empty object and the empty list are not spread over lines, even when indenting.
    EXPECT_EQ(config::hostDump(value, 2),
              "{\n"
              "  \"a\": {},\n"
              "  \"b\": [\n"
              "    1,\n"
              "    {\n"
              "      \"x\": \"\\u003c\"\n"
              "    }\n"
              "  ],\n"
              "  \"c\": []\n"
              "}");
    // An indent of 0 still breaks lines; leaving the argument out gives the compact form.
    EXPECT_EQ(config::hostDump(json {{"a", 1}}, 0), "{\n\"a\": 1\n}");
}

TEST(HostDump, NumbersReadBackExactly)
{
    // 5e-324 is the smallest positive double. The last literal, 2^53 + 1, has no double of its own
    // and is already rounded to 9007199254740992 before it is written.
    for (double v : {1.0 / 3, 2.0 / 3, 1e300, 5e-324, 123456.789, 0.000001, 9007199254740993.0}) {
        const std::string text = config::hostDump(v);
        EXPECT_EQ(json::parse(text).get<double>(), v) << text;
    }
}

TEST(FindKey, ExactMatchWinsThenCaseInsensitive)
{
    const json object = {{"MaxIcons", 1}, {"maxIcons", 2}, {"maxicons", 3}, {"other", 4}};
    ASSERT_NE(config::findKey(object, "maxIcons"), nullptr);
    EXPECT_EQ(*config::findKey(object, "maxIcons"), 2);
    // Capitals sort before small letters, so of the three spellings MaxIcons comes first and gives
    // 1.
    EXPECT_EQ(*config::findKey(object, "MAXICONS"), 1); // first in key order
    EXPECT_EQ(*config::findKey(object, "OTHER"), 4);
    EXPECT_EQ(config::findKey(object, "missing"), nullptr);
    // A shorter key does not match as a prefix, and below, a list or a text yields null instead of
    // throwing.
    EXPECT_EQ(config::findKey(object, "maxIcon"), nullptr);
    EXPECT_EQ(config::findKey(json::array({1}), "a"), nullptr);
    EXPECT_EQ(config::findKey(json("text"), "a"), nullptr);
}

} // namespace
