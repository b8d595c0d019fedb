// Outside bytes made text: shown texts mended, paths kept reversibly.
#include <string>

#include <gtest/gtest.h>

#include "base/utf8.h"

namespace {

TEST(Utf8, InvalidSequencesAreFoundAndShownAsReplacementCharacters)
{
    const struct {
        const char* name;
        std::string bytes;
        const char* shown;
    } cases[] = {
        {"valid Chinese and ASCII", "砚舟 app", "砚舟 app"},
        {"Latin-1 byte", "caf\xe9", "caf\uFFFD"},
        {"lone continuation byte", "a\x80z", "a\uFFFDz"},
        {"sequence cut short", "x\xe4\xbd", "x\uFFFD"},
        {"cut short before ASCII", "\xc3(", "\uFFFD("},
        {"overlong slash", "\xc0\xaf", "\uFFFD"},
        {"overlong three-byte", "\xe0\x80\xaf", "\uFFFD"},
        {"UTF-16 surrogate", "\xed\xa0\x80", "\uFFFD"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\uFFFD"},
        {"four-byte emoji", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
        {"NUL kept", std::string("a\0b", 3), nullptr},
    };
    for (const auto& c : cases) {
        const std::string shown = base::validUtf8(c.bytes);
        EXPECT_EQ(shown, c.shown ? std::string(c.shown) : c.bytes) << c.name;
        EXPECT_TRUE(base::isValidUtf8(shown)) << c.name;
        EXPECT_EQ(base::isValidUtf8(c.bytes), shown == c.bytes) << c.name;
    }
}

// A path goes out as text (to the host, into the preferences file) and comes back to be opened.
TEST(Utf8, PathsBecomeValidTextAndComeBackByteForByte)
{
    const std::string cases[] = {
        "/usr/share/applications/firefox.desktop", // plain: unchanged
        "/home/u/.local/share/applications/caf\xe9.desktop",
        "/tmp/\xff\xfe\x80/app",
        "/tmp/\xe4\xbd/cut", // a cut sequence: each byte kept
        "/tmp/\xee\xbe\x80-already-private-use", // the escape's own range is escaped too
        "/tmp/\xee\xbe", // and a cut piece of it
        "/opt/砚舟/应用.desktop",
    };
    for (const std::string& bytes : cases) {
        const std::string text = base::pathText(bytes);
        EXPECT_TRUE(base::isValidUtf8(text)) << bytes;
        EXPECT_EQ(base::pathBytes(text), bytes) << bytes;
        if (base::isValidUtf8(bytes) && bytes.find('\xee') == std::string::npos) {
            EXPECT_EQ(text, bytes) << "a valid path is unchanged";
        }
    }
    EXPECT_EQ(base::pathText("caf\xe9"), "caf\uEFE9");
    EXPECT_EQ(base::pathBytes("/opt/plain"), "/opt/plain");
}

} // namespace
