// Measuring how deeply JSON texts and values nest, and the temporary names of atomic writes.
#include "base/file_io.h"
#include "base/nesting.h"

#include <gtest/gtest.h>

namespace {

// Objects and arrays add one level each, and a scalar alone has none. In the siblings case the
// outer object is 1, the list under a falls back to 1 when it closes, and c's list inside b
// reaches 3.
TEST(JsonTextNesting, CountsBracketsOutsideTextsOnly)
{
    struct Case {
        const char* name;
        std::string text;
        int depth;
    };
    const Case cases[] = {
        {"a scalar", "42", 0},
        {"siblings do not add up", R"({"a":[1],"b":{"c":[]}})", 3},
        {"brackets inside a text", R"(["[[[{{{"])", 1},
        {"an escaped quote does not end the text", R"(["\"[[[", "\\"] )", 1},
        {"stray closers never go below zero", "]]][[", 2},
        {"counting stops past the limit", std::string(100000, '['), 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With a limit of 10 the result 11 means too deep, whatever the real depth: 100000 opening
        // brackets still give 11.
        EXPECT_EQ(base::jsonTextNesting(c.text, 10), c.depth);
    }
}

TEST(JsonValueNesting, CountsLevelsAsTheDocksReaderDoes)
{
    EXPECT_EQ(base::jsonValueNesting(true, 10), 1);
    EXPECT_EQ(base::jsonValueNesting(nlohmann::json::array(), 10), 1);
    // Unlike in the text count, a scalar is a level here: the object is 1, the list under b 2, the
    // list around 2 is 3, the number 4.
    EXPECT_EQ(base::jsonValueNesting({{"a", true}, {"b", {1, {2}}}}, 10), 4);
    nlohmann::json deep = true;
    for (int i = 0; i < 50; ++i)
        deep = nlohmann::json::array({deep});
    EXPECT_EQ(base::jsonValueNesting(deep, 10), 11);
}

TEST(TemporaryName, OnlyTheNamesOfOurOwnWrites)
{
    EXPECT_TRUE(base::isTemporaryName(".config-0", "config.json"));
    EXPECT_TRUE(base::isTemporaryName(".config-9999999999", "config.json"));
    // Just the last extension is dropped before the dash and the digits, so the dots inside
    // com.apple.dock stay.
    EXPECT_TRUE(base::isTemporaryName(".com.apple.dock-12", "com.apple.dock.plist"));
    for (const char* other :
         {".config-", ".config-1a", "config-1", ".config.json-1", ".other-1", ".config-123456789012345678901"})
        EXPECT_FALSE(base::isTemporaryName(other, "config.json")) << other;
}

} // namespace
