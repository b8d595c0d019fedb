// Binding libraries: the real TabuloNative from the bundle, a missing file, a library lacking a symbol.
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "host/bridge.h"
#include "tests/support/result_text.h"

namespace host {
namespace {

using nlohmann::json;

TEST(LoadBridge, TheBuiltLibraryAnswersOnTheMainThreadOnly)
{
    auto bridge = loadBridgeAt(TABULO_NATIVE_LIBRARY);
    ASSERT_TRUE(bridge) << bridge.error().description;

    EXPECT_EQ(bridge->invoke("events").value(), json::array());
    EXPECT_EQ(bridge->invoke("snapshot").value(), json::object());
    EXPECT_EQ(errorText(bridge->invoke("fly")), "未知原生操作");

    // A host fault that skips the main-thread routing is refused by the library itself.
    std::string offMain;
    std::thread([&] { offMain = errorText(bridge->invoke("events")); }).join();
    EXPECT_EQ(offMain, "主线程要求");
}

TEST(LoadBridge, FailuresAreTextsNotCrashes)
{
    EXPECT_EQ(
        errorText(loadBridgeAt("/nonexistent/TabuloNative.dylib")),
        "无法加载原生库 /nonexistent/TabuloNative.dylib：cannot open shared object file: No such file or directory");
    EXPECT_EQ(errorText(loadBridgeAt(TABULO_HALF_LIBRARY)), "原生库 " TABULO_HALF_LIBRARY " 缺少函数 tabulo_free");
}

// The test program is no bundle, so the library is looked for (and missed) at the cleaned path
// beside it: <build>/tests/Frameworks/TabuloNative.dylib.
TEST(LoadBridge, LooksBesideTheExecutableAtTheCleanedPath)
{
    const std::string error = errorText(loadBridge());
    EXPECT_NE(error.find(TABULO_BUILD_DIR "/tests/Frameworks/TabuloNative.dylib"), std::string::npos) << error;
    EXPECT_EQ(error.find(".."), std::string::npos) << error;
}

} // namespace
} // namespace host
