// The call envelope: request checks, the main-thread rule and how responses are written.
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "native/core/dispatcher.h"
#include "native/core/response.h"
#include "native/preview/screen_capture_access.h"
#include "support/fake_screen_capture.h"

namespace tabulo {
namespace {

using nlohmann::json;

class EnvelopeTest : public ::testing::Test {
protected:
    // Declared in the order of dependence: the fake system needs the log, and the dispatcher needs
    // the permission holder. No test on this fixture starts a controller, so successful commands
    // answer with empty values.
    testing::FakeScreenCaptureLog screenLog;
    ScreenCaptureAccess screen {std::make_unique<testing::FakeScreenCaptureSystem>(screenLog)};
    Dispatcher dispatcher {screen};
};

struct EnvelopeCase {
    const char* name;
    const char* request;
    const char* response;
};

// Answers are compared as text, not as parsed JSON, so the order of the keys and the absence of
// spaces are part of what is fixed here.
TEST_F(EnvelopeTest, RequestsAnswerWithTheExactEnvelope)
{
    // Two refusals are kept apart: a root that is no object, or a command that is missing or no
    // text, is an invalid request; a text that is not in the table is an unknown operation.
    // Arguments of the wrong type are no error: the array [1,2] counts as none.
    const EnvelopeCase cases[] = {
        {"null request", nullptr, R"({"error":"无效请求","ok":false})"},
        {"root is an array", "[]", R"({"error":"无效请求","ok":false})"},
        {"root is a text", R"("events")", R"({"error":"无效请求","ok":false})"},
        {"command is a number", R"({"command":5})", R"({"error":"无效请求","ok":false})"},
        {"command is missing", R"({"args":{}})", R"({"error":"无效请求","ok":false})"},
        {"command not in the table", R"({"args":null,"command":"fly"})", R"({"error":"未知原生操作","ok":false})"},
        {"names compare exactly", R"({"command":"Events"})", R"({"error":"未知原生操作","ok":false})"},
        {"args null reads as no arguments", R"({"args":null,"command":"events"})", R"({"data":[],"ok":true})"},
        {"args missing", R"({"command":"snapshot"})", R"({"data":{},"ok":true})"},
        {"args not an object", R"({"args":[1,2],"command":"scroll"})", R"({"data":{},"ok":true})"},
        {"unknown members ignored", R"({"command":"closeCard","extra":true})", R"({"data":{},"ok":true})"},
    };
    for (const EnvelopeCase& c : cases)
        EXPECT_EQ(dispatcher.call(c.request), c.response) << c.name;
}

TEST_F(EnvelopeTest, ParseFailuresCarryTheParsersOwnTextAsValidJson)
{
    for (const char* request : {"", "{", R"({"command":"events",})", "{\"command\":\"\xff\xfe\"}", "\x01\x80"}) {
        // The parser's message can quote the bytes it stopped at, and some of these are not UTF-8.
        // Parsing the answer again proves that it is valid JSON in spite of that.
        const json response = json::parse(dispatcher.call(request));
        EXPECT_EQ(response.at("ok"), false) << request;
        EXPECT_FALSE(response.contains("data")) << request;
        // Only the start of the message is checked; the position and wording after it belong to
        // the JSON library.
        EXPECT_TRUE(response.at("error").get<std::string>().starts_with("[json.exception.parse_error")) << request;
    }
}

TEST(TabuloCall, RefusesCallsFromAnyThreadButTheMainOne)
{
    char* answer = nullptr;
    // join() comes before `answer` is read, so the other thread has finished writing it.
    std::thread([&] { answer = tabuloCall(R"({"command":"events"})"); }).join();
    ASSERT_NE(answer, nullptr);
    EXPECT_STREQ(answer, R"({"error":"主线程要求","ok":false})");
    // The caller owns the returned text and has to release it with free(), for refusals as well as
    // for successes.
    std::free(answer);

    // The same request succeeds from the main thread, so the refusal above came from the thread
    // alone. The test itself must therefore run on the main thread.
    answer = tabuloCall(R"({"command":"events"})");
    ASSERT_NE(answer, nullptr);
    EXPECT_STREQ(answer, R"({"data":[],"ok":true})");
    std::free(answer);
}

TEST(ResponseEncoding, SortsKeysStaysCompactAndEscapesEverySlash)
{
    // The keys are given out of order on purpose. Sorting goes by byte value, so "B" comes before
    // "a/b". Slashes are escaped in keys as well as in values, while the Chinese text is written
    // as it is.
    const json value =
        json::parse(R"({"ok":true,"data":{"path":"/Applications/邮件.app","a/b":[1,2.5,"x"],"B":null}})");
    EXPECT_EQ(encodeResponse(value),
              R"({"data":{"B":null,"a\/b":[1,2.5,"x"],"path":"\/Applications\/邮件.app"},"ok":true})");
}

TEST(ResponseEncoding, WritesEachNumberAsTheShortestTextThatReadsBack)
{
    // A whole double loses its fraction, 35.0 becoming 35, while 951.5 keeps it. The last case
    // guards the inside of texts: "3.0" within a label must stay, even beside escaped quotes.
    const struct {
        json value;
        const char* text;
    } cases[] = {
        {35.0, "35"},
        {315360000.0, "315360000"},
        {-24.0, "-24"},
        {0.0, "0"},
        {951.5, "951.5"},
        {35.05, "35.05"},
        {1e300, "1e+300"},
        {json::array({1.0, 2.5, 10.0}), "[1,2.5,10]"},
        {json {{"x", 3.0}, {"label", "3.0 \\\"1.0\" 2.0/"}}, R"({"label":"3.0 \\\"1.0\" 2.0\/","x":3})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeResponse(c.value), c.text) << c.text;
        // 35 reads back as an integer, yet it equals the original 35.0 because the library
        // compares numbers by value across their types.
        EXPECT_EQ(json::parse(*encodeResponse(c.value)), c.value) << c.text;
    }
}

// The encoder gives nullopt instead of a text. Left to itself the JSON library would write NaN and
// the infinities as null, and the reader could not tell that a number was lost.
TEST(ResponseEncoding, RefusesWhatJsonCannotRepresent)
{
    const struct {
        const char* name;
        json value;
    } cases[] = {
        {"NaN deep inside", json {{"data", json::array({1, json {{"w", std::nan("")}}})}}},
        {"infinity", json {{"width", HUGE_VAL}}},
        {"negative infinity", json::array({-HUGE_VAL})},
        {"binary", json {{"icon", json::binary({1, 2, 3})}}},
        {"discarded", json {{"x", json(json::value_t::discarded)}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(encodeResponse(c.value), std::nullopt) << c.name;
}

// The fixed answers are written by hand; each must read as the encoder would write it.
TEST(ResponseEncoding, FixedAnswersKeepTheEnvelopesForm)
{
    for (const char* fixed : {encodingFailedResponse, mainThreadRequiredResponse}) {
        const json parsed = json::parse(fixed);
        // Encoding the parsed text must give back the same bytes, so a hand-written answer with
        // unsorted keys, extra spaces or a plain slash fails here.
        EXPECT_EQ(encodeResponse(parsed), fixed);
        EXPECT_EQ(parsed.at("ok"), false);
        EXPECT_FALSE(parsed.contains("data"));
    }
}

// A text that slipped past the mending at its entry costs one character, not the reply.
TEST(ResponseEncoding, InvalidUtf8IsWrittenAsReplacementCharacters)
{
    // Only the broken byte is replaced. E9 is followed by a space and C3 by an opening bracket,
    // neither of which can continue a sequence, so both of those characters survive.
    EXPECT_EQ(encodeResponse(json {{"name", "caf\xe9 \xc3\x28"}}), "{\"name\":\"caf\uFFFD \uFFFD(\"}");
    // Failure texts are mended in the same way, so a message with a bad byte still arrives as a
    // proper failure answer.
    const json failed = json::parse(*encodeFailure("bad \xff"));
    EXPECT_EQ(failed.at("error"), "bad \uFFFD");
}

} // namespace
} // namespace tabulo
