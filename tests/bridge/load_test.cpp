// Binding libraries: the real TabuloNative from the bundle, a missing file, a library lacking a symbol.
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "host/bridge.h"

namespace host {
namespace {

using nlohmann::json;

TEST(LoadBridge, TheBuiltLibraryAnswersOnTheMainThreadOnly)
{
    std::string error;
    std::optional<NativeBridge> bridge = loadBridgeAt(TABULO_NATIVE_LIBRARY, &error);
    ASSERT_TRUE(bridge) << error;

    json out;
    EXPECT_EQ(bridge->invoke("events", nullptr, &out), std::nullopt);
    EXPECT_EQ(out, json::array());
    EXPECT_EQ(bridge->invoke("snapshot", nullptr, &out), std::nullopt);
    EXPECT_EQ(out, json::object());
    EXPECT_EQ(bridge->invoke("fly"), "未知原生操作");

    // A host fault that skips the main-thread routing is refused by the library itself.
    std::optional<std::string> offMain;
    std::thread([&] { offMain = bridge->invoke("events"); }).join();
    EXPECT_EQ(offMain, "主线程要求");
}

TEST(LoadBridge, FailuresAreTextsNotCrashes)
{
    std::string error;
    EXPECT_FALSE(loadBridgeAt("/nonexistent/TabuloNative.dylib", &error));
    EXPECT_NE(error.find("/nonexistent/TabuloNative.dylib"), std::string::npos) << error;

    error.clear();
    EXPECT_FALSE(loadBridgeAt(TABULO_HALF_LIBRARY, &error));
    EXPECT_NE(error.find("tabulo_free"), std::string::npos) << error;
}

// The test program is no bundle, so the library is looked for (and missed) at the cleaned path
// beside it: <build>/tests/Frameworks/TabuloNative.dylib.
TEST(LoadBridge, LooksBesideTheExecutableAtTheCleanedPath)
{
    std::string error;
    EXPECT_FALSE(loadBridge(&error));
    EXPECT_NE(error.find(TABULO_BUILD_DIR "/tests/Frameworks/TabuloNative.dylib"), std::string::npos) << error;
    EXPECT_EQ(error.find(".."), std::string::npos) << error;
}

} // namespace
} // namespace host
