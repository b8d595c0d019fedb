// One exchange through a fake call/free pair: request text, copying, freeing and decoding.
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "host/bridge.h"
#include "tests/support/result_text.h"

namespace host {
namespace {

using nlohmann::json;

// What the fake library answers next, and what it saw.
struct FakeLibrary {
    std::optional<std::string> response; // nullopt: a null pointer
    void* rawResponse = nullptr; // used instead when set
    std::string lastRequest;
    int calls = 0;
    int frees = 0;
    void* lastFreed = nullptr;
};
// fakeCall and fakeFree are plain functions with no context argument, so what they share has to
// live outside them.
FakeLibrary fake;

void* fakeCall(const char* request)
{
    ++fake.calls;
    fake.lastRequest = request;
    if (fake.rawResponse)
        return fake.rawResponse;
    // strdup allocates with malloc, which matches std::free in fakeFree; the bridge owns the
    // pointer from here until it hands it back.
    return fake.response ? strdup(fake.response->c_str()) : nullptr;
}

void fakeFree(void* response)
{
    ++fake.frees;
    fake.lastFreed = response;
    std::free(response);
}

class InvokeTest : public ::testing::Test {
protected:
    // The fake outlives each test, so the answers and counts of the previous one must be wiped, or
    // the exact counts checked below would be off.
    void SetUp() override { fake = FakeLibrary {}; }
    NativeBridge bridge {fakeCall, fakeFree, {}};
};

TEST_F(InvokeTest, SendsArgsThenCommandWithTheHostsEscaping)
{
    fake.response = R"({"data":{},"ok":true})";
    EXPECT_EQ(errorText(bridge.invoke("events")), "");
    // A command without arguments still sends args, as null. Keys come out in ascending order, so
    // args precedes command.
    EXPECT_EQ(fake.lastRequest, R"({"args":null,"command":"events"})");

    EXPECT_EQ(errorText(bridge.invoke("launch", json {{"path", "/a/<b>&c"}, {"name", "邮件"}})), "");
    // The name comes before the path though it was given second, the HTML characters become
    // escapes, and the Chinese text stays plain.
    EXPECT_EQ(fake.lastRequest, R"({"args":{"name":"邮件","path":"/a/\u003cb\u003e\u0026c"},"command":"launch"})");
}

TEST_F(InvokeTest, NothingBackIsNoResponseAndOnlyRealPointersAreFreed)
{
    fake.response = std::nullopt;
    EXPECT_EQ(errorText(bridge.invoke("events")), "原生模块没有响应");
    EXPECT_EQ(fake.frees, 0);

    // An empty text is a real allocation, unlike the null pointer above: the error is the same,
    // but the memory has to be freed.
    fake.response = "";
    EXPECT_EQ(errorText(bridge.invoke("events")), "原生模块没有响应");
    EXPECT_EQ(fake.frees, 1);
}

TEST_F(InvokeTest, ErrorsPassThroughUnchanged)
{
    const struct {
        const char* name;
        const char* response;
        const char* error;
    } cases[] = {
        {"main-thread refusal", R"({"ok":false,"error":"主线程要求"})", "主线程要求"},
        {"library error", R"({"error":"验收模式禁用 Dock 写入","ok":false})", "验收模式禁用 Dock 写入"},
        {"escaped slash", R"({"error":"无法写入 \/tmp\/x","ok":false})", "无法写入 /tmp/x"},
        {"keys in any case", R"({"OK":false,"Error":"未知原生操作","data":{"x":1}})", "未知原生操作"},
        {"no error text", R"({"ok":false})", "原生操作失败"},
        {"no ok at all", R"({"data":{"x":1}})", "原生操作失败"},
    };
    for (const auto& c : cases) {
        fake.response = c.response;
        EXPECT_EQ(errorText(bridge.invoke("x")), c.error) << c.name;
    }
    // One free for each exchange: a refused answer is released just like a good one.
    EXPECT_EQ(fake.frees, static_cast<int>(std::size(cases)));
}

TEST_F(InvokeTest, UndecodableResponsesSayWhatWasWrong)
{
    // Columns count from 1. In the first case n could begin null, so the o in column 2 is the
    // fault; the second text has 10 characters, so its end is column 11.
    const std::pair<const char*, const char*> cases[] = {
        {"not json", "原生响应第 1 行第 2 列不是有效的 JSON"},
        {R"({"ok":true)", "原生响应在第 1 行第 11 列意外结束，不是完整的 JSON"},
        {"[true]", "原生响应应为对象，实际为列表"},
        {R"({"ok":"yes"})", R"(原生响应的 ok 应为布尔值，实际为文本 "yes")"},
        {R"({"ok":false,"error":7})", "原生响应的 error 应为文本，实际为数字 7"},
    };
    for (const auto& [response, text] : cases) {
        fake.response = response;
        EXPECT_EQ(errorText(bridge.invoke("x")), text) << response;
    }
}

TEST_F(InvokeTest, DataIsHandedBackRawWithUnknownMembersIgnored)
{
    fake.response = R"({"Data":[{"kind":"pin","app":{"id":"a\/b"}}],"extra":1,"ok":true})";
    EXPECT_EQ(bridge.invoke("events").value(), json::parse(R"([{"kind":"pin","app":{"id":"a/b"}}])"));

    // An empty result leaves a record's decoded fields as they were: nothing to overwrite.
    fake.response = R"({"data":{},"ok":true})";
    EXPECT_EQ(bridge.invoke("snapshot").value(), json::object());

    // No data at all is null, which no decoder takes as a change either.
    fake.response = R"({"ok":true})";
    EXPECT_EQ(bridge.invoke("configure").value(), json());
}

// A response is read up to 16 MiB: a longer one is cut there (and fails to decode), one of
// exactly that size is whole.
// The poll's snapshot: read when its text changed, not when the library said the same again; an
// answer that could not be read is read (and refused) again rather than taken as known.
TEST_F(InvokeTest, AnAnswerIsReadOnlyWhenItsTextChanged)
{
    // Holds the text of the last answer that was read; the caller keeps it between polls. It is
    // empty at first, so the first answer counts as changed.
    std::string last;
    fake.response = R"({"data":{"width":3},"ok":true})";
    // Two layers: the outer result tells whether the exchange worked, the inner optional whether
    // there is new data. A success with an empty inner value means unchanged.
    auto first = bridge.invokeIfChanged("snapshot", last);
    ASSERT_TRUE(first && *first);
    EXPECT_EQ(**first, (json {{"width", 3}}));
    EXPECT_EQ(fake.lastRequest, R"({"args":null,"command":"snapshot"})");
    auto again = bridge.invokeIfChanged("snapshot", last);
    ASSERT_TRUE(again);
    EXPECT_FALSE(*again);
    EXPECT_EQ(fake.frees, 2);

    fake.response = R"({"data":{"width":4},"ok":true})";
    auto changed = bridge.invokeIfChanged("snapshot", last);
    ASSERT_TRUE(changed && *changed);
    EXPECT_EQ(**changed, (json {{"width", 4}}));

    fake.response = R"({"error":"坏了","ok":false})";
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(errorText(bridge.invokeIfChanged("snapshot", last)), "坏了");
    fake.response = std::nullopt;
    EXPECT_EQ(errorText(bridge.invokeIfChanged("snapshot", last)), "原生模块没有响应");
    fake.response = R"({"data":{"width":4},"ok":true})";
    // Neither the error nor the null answer replaced the remembered text: width 4 is still known
    // from before them and counts as unchanged.
    EXPECT_FALSE(*bridge.invokeIfChanged("snapshot", last));
}

TEST_F(InvokeTest, ResponsesAreCutAtSixteenMebibytes)
{
    constexpr size_t limit = 16 * 1024 * 1024;
    auto response = [](size_t length) {
        const std::string head = R"({"ok":true,"data":")", tail = R"("})";
        // The keys, quotes and braces around the payload take 19 + 2 = 21 bytes, so the padding
        // brings the text to exactly the asked length, not counting the closing NUL.
        std::string text = head + std::string(length - head.size() - tail.size(), 'a') + tail;
        char* raw = static_cast<char*>(std::malloc(text.size() + 1));
        std::memcpy(raw, text.c_str(), text.size() + 1);
        return raw;
    };

    fake.rawResponse = response(limit);
    const auto whole = bridge.invoke("x");
    ASSERT_TRUE(whole) << whole.error().description;
    EXPECT_EQ(whole->get_ref<const std::string&>().size(), limit - 21);
    // Compares addresses; the memory itself is gone by now. The bridge must free the pointer it
    // was given, not its own copy of the text.
    EXPECT_EQ(fake.lastFreed, fake.rawResponse);

    fake.rawResponse = response(limit + 1);
    const std::string error = errorText(bridge.invoke("x"));
    // One byte over the limit loses the closing brace, so the decoder meets the end too early.
    EXPECT_NE(error.find("意外结束"), std::string::npos) << error;
    EXPECT_EQ(fake.lastFreed, fake.rawResponse);
    EXPECT_EQ(fake.frees, 2);
}

TEST_F(InvokeTest, AMainLoopThatNoLongerAcceptsWorkMeansNoResponse)
{
    fake.response = R"({"data":{},"ok":true})";
    int routed = 0;
    bridge.onMain = [&](const std::function<void()>& work) {
        ++routed;
        work();
        return true;
    };
    EXPECT_EQ(errorText(bridge.invoke("events")), "");
    EXPECT_EQ(routed, 1);

    bridge.onMain = [](const std::function<void()>&) { return false; };
    EXPECT_EQ(errorText(bridge.invoke("events")), "原生模块没有响应");
    // Still 1 from the first exchange: the refused work never reached the library.
    EXPECT_EQ(fake.calls, 1);
}

} // namespace
} // namespace host
