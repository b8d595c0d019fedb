// One exchange through a fake call/free pair: request text, copying, freeing and decoding.
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "host/bridge.h"

namespace host {
namespace {

using nlohmann::json;

// What the fake library answers next, and what it saw.
struct FakeLibrary {
    std::optional<std::string> response; // nullopt: a null pointer
    void* rawResponse = nullptr;         // used instead when set
    std::string lastRequest;
    int calls = 0;
    int frees = 0;
    void* lastFreed = nullptr;
};
FakeLibrary fake;

void* fakeCall(const char* request)
{
    ++fake.calls;
    fake.lastRequest = request;
    if (fake.rawResponse)
        return fake.rawResponse;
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
    void SetUp() override { fake = FakeLibrary{}; }
    NativeBridge bridge{fakeCall, fakeFree, {}};
};

TEST_F(InvokeTest, SendsArgsThenCommandWithTheHostsEscaping)
{
    fake.response = R"({"data":{},"ok":true})";
    EXPECT_EQ(bridge.invoke("events"), std::nullopt);
    EXPECT_EQ(fake.lastRequest, R"({"args":null,"command":"events"})");

    EXPECT_EQ(bridge.invoke("launch", json{{"path", "/a/<b>&c"}, {"name", "邮件"}}), std::nullopt);
    EXPECT_EQ(fake.lastRequest, R"({"args":{"name":"邮件","path":"/a/\u003cb\u003e\u0026c"},"command":"launch"})");
}

TEST_F(InvokeTest, NothingBackIsNoResponseAndOnlyRealPointersAreFreed)
{
    fake.response = std::nullopt;
    EXPECT_EQ(bridge.invoke("events"), "原生模块没有响应");
    EXPECT_EQ(fake.frees, 0);

    fake.response = "";
    EXPECT_EQ(bridge.invoke("events"), "原生模块没有响应");
    EXPECT_EQ(fake.frees, 1);
}

TEST_F(InvokeTest, ErrorsPassThroughUnchangedAndNeverTouchTheDestination)
{
    const json untouched = {{"kept", true}};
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
        json out = untouched;
        EXPECT_EQ(bridge.invoke("x", nullptr, &out), c.error) << c.name;
        EXPECT_EQ(out, untouched) << c.name;
    }
    EXPECT_EQ(fake.frees, static_cast<int>(std::size(cases)));
}

TEST_F(InvokeTest, UndecodableResponsesGiveTheDecodersText)
{
    for (const char* response : {"not json", "[true]", R"({"ok":"yes"})", R"({"ok":false,"error":7})"}) {
        fake.response = response;
        json out;
        std::optional<std::string> error = bridge.invoke("x", nullptr, &out);
        ASSERT_TRUE(error) << response;
        EXPECT_NE(*error, "原生模块没有响应") << response;
        EXPECT_FALSE(error->empty()) << response;
        EXPECT_TRUE(out.is_null()) << response;
    }
}

TEST_F(InvokeTest, DataIsHandedBackRawWithUnknownMembersIgnored)
{
    fake.response = R"({"Data":[{"kind":"pin","app":{"id":"a\/b"}}],"extra":1,"ok":true})";
    json out;
    EXPECT_EQ(bridge.invoke("events", nullptr, &out), std::nullopt);
    EXPECT_EQ(out, json::parse(R"([{"kind":"pin","app":{"id":"a/b"}}])"));

    // An empty result leaves a record's decoded fields as they were: nothing to overwrite.
    fake.response = R"({"data":{},"ok":true})";
    EXPECT_EQ(bridge.invoke("snapshot", nullptr, &out), std::nullopt);
    EXPECT_EQ(out, json::object());

    fake.response = R"({"ok":true})";
    out = json{{"kept", 1}};
    EXPECT_EQ(bridge.invoke("configure", nullptr, &out), std::nullopt);
    EXPECT_EQ(out, (json{{"kept", 1}}));
}

// A response is read up to 16 MiB: a longer one is cut there (and fails to decode), one of
// exactly that size is whole.
TEST_F(InvokeTest, ResponsesAreCutAtSixteenMebibytes)
{
    constexpr size_t limit = 16 * 1024 * 1024;
    auto response = [](size_t length) {
        const std::string head = R"({"ok":true,"data":")", tail = R"("})";
        std::string text = head + std::string(length - head.size() - tail.size(), 'a') + tail;
        char* raw = static_cast<char*>(std::malloc(text.size() + 1));
        std::memcpy(raw, text.c_str(), text.size() + 1);
        return raw;
    };

    fake.rawResponse = response(limit);
    json out;
    EXPECT_EQ(bridge.invoke("x", nullptr, &out), std::nullopt);
    EXPECT_EQ(out.get_ref<const std::string&>().size(), limit - 21);
    EXPECT_EQ(fake.lastFreed, fake.rawResponse);

    fake.rawResponse = response(limit + 1);
    out = nullptr;
    std::optional<std::string> error = bridge.invoke("x", nullptr, &out);
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("parse_error"), std::string::npos) << *error;
    EXPECT_TRUE(out.is_null());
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
    EXPECT_EQ(bridge.invoke("events"), std::nullopt);
    EXPECT_EQ(routed, 1);

    bridge.onMain = [](const std::function<void()>&) { return false; };
    EXPECT_EQ(bridge.invoke("events"), "原生模块没有响应");
    EXPECT_EQ(fake.calls, 1);
}

} // namespace
} // namespace host
