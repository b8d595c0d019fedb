// The preferences store: loading with defaults, migration and validation, the file form and
// atomic save, and the pinned-list operations.
#include "config/preferences.h"

#include <clocale>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "config/preferences_json.h"
#include "support/temp_dir.h"
#include "tests/support/result_text.h"

using config::App;
using config::Preferences;

namespace {

// Takes the fields in the order App declares them. The default policy is auto, the value Load
// gives a pinned app whose policy it does not know.
App app(std::string id, std::string name, std::string path, std::string policy = "auto")
{
    return {std::move(id), std::move(name), std::move(path), std::move(policy)};
}

// Names in the directory itself, dot files included, so a temporary file left behind shows up.
// Sorted because directory_iterator gives no fixed order.
std::vector<std::string> entries(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Load, MissingFileGivesDefaultsAndWritesNothing)
{
    TempDir dir;
    const auto loaded = config::Load(dir.file("config.json"));
    const std::string err = errorText(loaded);
    const Preferences p = loaded.value_or(Preferences {});
    EXPECT_EQ(err, "");
    EXPECT_EQ(p.Version, 1);
    EXPECT_TRUE(p.Pinned.empty());
    EXPECT_TRUE(p.Undo.empty());
    EXPECT_FALSE(p.HasUndo);
    EXPECT_EQ(p.MaxIcons, 5);
    EXPECT_FALSE(p.Centered);
    EXPECT_TRUE(p.ShowRunning);
    EXPECT_TRUE(p.AutoDedup);
    EXPECT_FALSE(p.DockBackup.has_value());
    EXPECT_FALSE(p.DockPersistent);
    EXPECT_EQ(p.StripShortcut, "CommandOrControl+Alt+,");
    EXPECT_TRUE(entries(dir.path()).empty());
    EXPECT_EQ(config::encode(p, 2), config::encode(config::Default(), 2));
}

struct LoadCase {
    const char* name;
    std::string text;
    std::string error; // exact text, or a prefix when it ends in "："
    std::function<void(const Preferences&)> check;
};

TEST(Load, AppliesTheReadingRules)
{
    // Ends in the full-width colon, which tells the loop below to compare it as a prefix; the
    // exact reasons are checked in DecodeErrorsNameTheFileTheKeyAndWhatWasExpected.
    const std::string bad = "配置文件无法读取，原文件已保留：";
    // Icon counts out of range fall back to the default 5 rather than to the nearest bound: the
    // range is 2 to 12, so 13 gives 5, not 12. The Dock check comes before the version check, so a
    // file failing both gets the Dock message. The texts with a NUL pass their length, 27 or 3
    // bytes, because a plain literal would end at the NUL.
    const std::vector<LoadCase> cases = {
        {"maxIcons 1 loads as 5", R"({"version":1,"maxIcons":1})", "", [](auto& p) { EXPECT_EQ(p.MaxIcons, 5); }},
        {"maxIcons 13 loads as 5", R"({"version":1,"maxIcons":13})", "", [](auto& p) { EXPECT_EQ(p.MaxIcons, 5); }},
        {"maxIcons 2 stays", R"({"version":1,"maxIcons":2})", "", [](auto& p) { EXPECT_EQ(p.MaxIcons, 2); }},
        {"maxIcons 12 stays", R"({"version":1,"maxIcons":12})", "", [](auto& p) { EXPECT_EQ(p.MaxIcons, 12); }},
        {"policies normalised, undo left alone",
         R"({"pinned":[{"name":"A","path":"/a","policy":"Always"},{"name":"B","path":"/b"},
                       {"name":"C","path":"/c","policy":"running"},{"name":"D","path":"/d","policy":"always"},
                       {"name":"E","path":"/e","policy":"never"}],
            "undo":[{"name":"U","path":"/u","policy":"Running"}]})",
         "",
         [](auto& p) {
             ASSERT_EQ(p.Pinned.size(), 5u);
             // Policies are compared by exact case: Always is not always, so it becomes auto, just
             // like a missing or unknown one.
             EXPECT_EQ(p.Pinned[0].Policy, "auto");
             EXPECT_EQ(p.Pinned[1].Policy, "auto");
             EXPECT_EQ(p.Pinned[2].Policy, "running");
             EXPECT_EQ(p.Pinned[3].Policy, "always");
             EXPECT_EQ(p.Pinned[4].Policy, "auto");
             // The undo list keeps even a spelling that the pinned list would not.
             EXPECT_EQ(p.Undo.at(0).Policy, "Running");
         }},
        {"keys matched without regard to case, unknown ignored",
         R"({"VERSION":1,"MaxIcons":7,"ShowRunning":false,"Pinned":[{"ID":"x","NAME":"X","Path":"/x"}],"extra":[1]})",
         "",
         [](auto& p) {
             EXPECT_EQ(p.MaxIcons, 7);
             EXPECT_FALSE(p.ShowRunning);
             EXPECT_EQ(p.Pinned.at(0), app("x", "X", "/x"));
         }},
        {"exact key wins over another spelling", R"({"maxicons":3,"maxIcons":9})", "",
         [](auto& p) { EXPECT_EQ(p.MaxIcons, 9); }},
        {"null leaves the default", R"({"showRunning":null,"pinned":null,"dockBackup":null})", "",
         [](auto& p) {
             EXPECT_TRUE(p.ShowRunning);
             EXPECT_TRUE(p.Pinned.empty());
         }},
        {"backup without flag migrates to persistent", R"({"dockBackup":{"autohide":false}})", "",
         [](auto& p) {
             // A backup without the flag turns the flag on. An exact dockPersistent key holding
             // false prevents that; one spelt in another case does not, as the next two rows show.
             EXPECT_TRUE(p.DockPersistent);
             EXPECT_EQ(*p.DockBackup, (nlohmann::json {{"autohide", false}}));
         }},
        {"flag false stays false", R"({"dockBackup":{"autohide":false},"dockPersistent":false})", "",
         [](auto& p) { EXPECT_FALSE(p.DockPersistent); }},
        {"flag spelt in another case does not count as present", R"({"dockBackup":{"a":1},"DockPersistent":false})", "",
         [](auto& p) { EXPECT_TRUE(p.DockPersistent); }},
        {"backup numbers become doubles", R"({"dockBackup":{"autohide-delay":0,"n":[3]}})", "",
         [](auto& p) {
             // Integers in the backup are turned into doubles, also inside lists, so 0 is held as
             // 0.0 and 3 as 3.0.
             EXPECT_TRUE((*p.DockBackup)["autohide-delay"].is_number_float());
             EXPECT_TRUE((*p.DockBackup)["n"][0].is_number_float());
         }},
        {"strip shortcut kept as written", R"({"stripShortcut":"Super+Alt+K"})", "",
         [](auto& p) { EXPECT_EQ(p.StripShortcut, "Super+Alt+K"); }},
        {"strip shortcut missing, null or empty gives the default", R"({"stripShortcut":""})", "",
         [](auto& p) { EXPECT_EQ(p.StripShortcut, "CommandOrControl+Alt+,"); }},
        {"strip shortcut of the wrong type", R"({"stripShortcut":5})", bad, nullptr},
        {"stray bytes read as replacement characters", "{\"pinned\":[{\"name\":\"A\xff\",\"path\":\"/a\"}]}", "",
         [](auto& p) { EXPECT_EQ(p.Pinned.at(0).Name, "A\xef\xbf\xbd"); }},
        {"top-level null is an empty record", "null", "", [](auto& p) { EXPECT_EQ(p.MaxIcons, 5); }},
        {"persistent without backup", R"({"dockPersistent":true})", "Dock 隐藏缺少原设置备份，已停止加载以保留恢复能力",
         nullptr},
        {"empty backup is no backup", R"({"dockPersistent":true,"dockBackup":{}})",
         "Dock 隐藏缺少原设置备份，已停止加载以保留恢复能力", nullptr},
        {"Dock message wins over the version", R"({"version":2,"dockPersistent":true})",
         "Dock 隐藏缺少原设置备份，已停止加载以保留恢复能力", nullptr},
        {"version 2", R"({"version":2})", "不支持配置版本 2", nullptr},
        {"version 0", R"({"version":0})", "不支持配置版本 0", nullptr},
        {"malformed", R"({"version":1,)", bad, nullptr},
        {"empty file", "", bad, nullptr},
        {"trailing garbage", R"({} x)", bad, nullptr},
        // The parser stops at a NUL as at the end: the tail would be dropped by the next save.
        {"a NUL and more text after the object", std::string("{\"version\":1}\0{\"pinned\":[]}", 27), bad, nullptr},
        {"a NUL inside the object", std::string("{\"version\":1\0,\"maxIcons\":3}", 27), bad, nullptr},
        {"a NUL at the very end", std::string("{}\0", 3), bad, nullptr},
        {"not an object", "[1]", bad, nullptr},
        {"string for an integer", R"({"maxIcons":"5"})", bad, nullptr},
        {"fraction for an integer", R"({"maxIcons":5.5})", bad, nullptr},
        {"integer out of range", R"({"version":9223372036854775808})", bad, nullptr},
        {"number for a boolean", R"({"centered":1})", bad, nullptr},
        {"pinned not a list", R"({"pinned":{}})", bad, nullptr},
        {"app not an object", R"({"pinned":["Safari"]})", bad, nullptr},
        {"number for a name", R"({"pinned":[{"name":3}]})", bad, nullptr},
        {"backup not an object", R"({"dockBackup":[1]})", bad, nullptr},
        {"absurd nesting", R"({"dockBackup":{"a":)" + std::string(5000, '[') + std::string(5000, ']') + "}}", bad,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.write("config.json", c.text);
        const auto loaded = config::Load(path);
        const std::string err = errorText(loaded);
        const Preferences p = loaded.value_or(Preferences {});
        if (!c.error.empty() && c.error.ends_with("：")) {
            EXPECT_TRUE(err.starts_with(c.error) && err.size() > c.error.size()) << err;
        } else {
            EXPECT_EQ(err, c.error);
        }
        if (c.check)
            c.check(p);
        // Migration, settled policies and the corrected icon count live in memory until the next
        // Save; the file keeps its bytes, also when it is refused.
        EXPECT_EQ(TempDir::read(path), c.text) << "loading never rewrites the file";
        EXPECT_EQ(entries(dir.path()), std::vector<std::string> {"config.json"});
    }
}

// What the start-failure dialog shows: the file, the key and what it should have held.
// The host's Qt application sets the C library's locale from the environment; under Turkish its
// tolower leaves "I" as it is, and "PINNED" or "ID" must still be found.
TEST(Load, KeysFoldTheSameUnderATurkishLocale)
{
    // Copied to a string because the buffer setlocale returns may be overwritten by the next call.
    const std::string before = setlocale(LC_ALL, nullptr);
    ASSERT_NE(setlocale(LC_ALL, "tr_TR.UTF-8"), nullptr) << "scripts/setup generates tr_TR.UTF-8";
    TempDir dir;
    const std::string path =
        dir.write("config.json", R"({"MAXICONS":7,"PINNED":[{"ID":"x","NAME":"X","PATH":"/x","POLICY":"always"}],
                                     "UNDO":[{"ID":"u","NAME":"U","PATH":"/u"}]})");
    const auto loaded = config::Load(path);
    // The locale belongs to the whole process, so it goes back before the assertions on the
    // result, which could end the test early and leave Turkish to the tests after it.
    setlocale(LC_ALL, before.c_str());
    ASSERT_TRUE(loaded) << errorText(loaded);
    // MAXICONS, PINNED and ID each hold a capital I, the letter a locale-bound tolower would not
    // fold to i here.
    EXPECT_EQ(loaded->MaxIcons, 7);
    ASSERT_EQ(loaded->Pinned.size(), 1u);
    EXPECT_EQ(loaded->Pinned[0], app("x", "X", "/x", "always"));
    ASSERT_EQ(loaded->Undo.size(), 1u);
    EXPECT_EQ(loaded->Undo[0].ID, "u");
}

TEST(Load, DecodeErrorsNameTheFileTheKeyAndWhatWasExpected)
{
    struct Case {
        const char* name;
        std::string text;
        std::string reason; // after "配置文件无法读取，原文件已保留：<path>："
    };
    // List indexes count from 0, and the empty object and the null take places too, so the fourth
    // app is pinned[3]. 9223372036854775808 is 2^63, one more than a signed 64-bit integer holds.
    // The text of 50 characters is shown as its first 40 and an ellipsis. The object cut short has
    // 13 characters, so its end is column 14; an empty file ends at column 1.
    const Case cases[] = {
        {"text for an integer", R"({"maxIcons":"5"})", R"(maxIcons 应为整数，实际为文本 "5")"},
        {"fraction for an integer", R"({"maxIcons":5.5})", "maxIcons 应为整数，实际为数字 5.5"},
        {"integer beyond 64 bits", R"({"version":9223372036854775808})",
         "version 应为整数（64 位范围内），实际为数字 9223372036854775808"},
        {"number for a boolean", R"({"centered":1})", "centered 应为布尔值（true 或 false），实际为数字 1"},
        {"the fourth app's policy", R"({"pinned":[{},null,{"name":"C"},{"name":"D","policy":3}]})",
         "pinned[3].policy 应为文本，实际为数字 3"},
        {"an app that is a text", R"({"undo":["Safari"]})", R"(undo[0] 应为应用对象，实际为文本 "Safari")"},
        {"a long text is cut", R"({"pinned":")" + std::string(50, 'x') + R"("})",
         R"(pinned 应为应用列表，实际为文本 ")" + std::string(40, 'x') + R"(…")"},
        {"backup not an object", R"({"dockBackup":[1]})", "dockBackup 应为对象，实际为列表"},
        {"not an object", "true", "整个文件应为对象，实际为布尔值 true"},
        {"a stray token on line 3", "{\n  \"version\": 1,\n  砚x\n}", "第 3 行第 3 列不是有效的 JSON"},
        {"cut short", R"({"version":1,)", "在第 1 行第 14 列意外结束，不是完整的 JSON"},
        {"empty", "", "在第 1 行第 1 列意外结束，不是完整的 JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.write("config.json", c.text);
        EXPECT_EQ(errorText(config::Load(path)), "配置文件无法读取，原文件已保留：" + path + "：" + c.reason);
    }
}

// The integers of the file are read as the library reads them: an integral 2.0 is 2.
TEST(Load, IntegralNumbersWrittenWithAFractionAreIntegers)
{
    TempDir dir;
    const auto loaded = config::Load(dir.write("config.json", R"({"version":1.0,"maxIcons":7.0})"));
    ASSERT_TRUE(loaded) << loaded.error().description;
    EXPECT_EQ(loaded->MaxIcons, 7);
}

// A backup `levels` deep as the Dock's reader counts: the backup object, the arrays, the value.
std::string backupNested(int levels)
{
    // The innermost value is one level and the backup object another, so the loop adds levels - 2
    // lists: for 256 it runs from 2 to 255, which is 254 lists. A call with 2 gives plain true.
    // autohide-delay sits at level 2 and adds no depth.
    std::string value = "true";
    for (int i = 2; i < levels; ++i)
        value = "[" + value + "]";
    return R"({"version":1,"dockBackup":{"autohide":)" + value + R"(,"autohide-delay":0}})";
}

TEST(Load, RefusesNestingTheProgramCouldNotWriteBack)
{
    const std::string bad = "配置文件无法读取，原文件已保留：";
    struct Case {
        const char* name;
        std::string text;
        std::string error;
    };
    // Two limits meet here. The text limit counts brackets over the whole file: 999 + 1 is allowed
    // and gets as far as the type error, 1001 is not. The backup limit of 256 counts from the
    // backup object. backupNested(999) has 999 brackets open at its deepest, the file's own object
    // included, so it passes the first limit and fails the second.
    const Case cases[] = {
        {"1,000 levels load", std::string(999, '[') + "[]" + std::string(999, ']'), "整个文件应为对象，实际为列表"},
        {"1,001 levels are refused before parsing", std::string(1001, '[') + std::string(1001, ']'),
         "嵌套超过 1000 层"},
        {"100,000 levels are refused before parsing", std::string(100000, '{'), "嵌套超过 1000 层"},
        {"brackets inside texts do not count",
         R"({"version":1,"pinned":[{"name":")" + std::string(5000, '[') + R"(","path":"/a"}]})", ""},
        {"a backup the Dock's reader takes", backupNested(256), ""},
        {"a backup the Dock's reader would refuse", backupNested(257), "dockBackup 嵌套超过 256 层，无法写回 Dock"},
        {"a backup nested 999 deep", backupNested(999), "dockBackup 嵌套超过 256 层，无法写回 Dock"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.write("config.json", c.text);
        const auto loaded = config::Load(path);
        const std::string err = errorText(loaded);
        EXPECT_EQ(err, c.error.empty() ? "" : bad + path + "：" + c.error);
        EXPECT_EQ(TempDir::read(path), c.text);
    }
}

// The pinned and undo lists are decoded while the file is parsed (a large list never exists as
// a whole JSON tree); the result must be what decoding the whole tree gives.
TEST(Load, ListsDecodedWhileParsingFollowTheTreeRules)
{
    // The texts include places where reading piece by piece could differ from reading the tree:
    // two spellings of one key, a repeated key, a bad app followed by a good one, and pinned
    // inside another object or a top-level list, where it must not be taken for the record's own
    // list.
    const char* texts[] = {
        R"({"version":1,"pinned":[{"id":"a","name":"A","path":"/a"},null,{"ID":"x","id":"b"}]})",
        R"({"version":1,"Pinned":[{"name":"first"}],"pinned":[{"name":"exact wins"}]})",
        R"({"version":1,"PINNED":[{"name":"A"}],"Pinned":[{"name":"B"}]})",
        R"({"version":1,"pinned":[{"name":"once"}],"pinned":[{"name":"repeated key: last wins"}]})",
        R"({"version":1,"pinned":[{"name":"ok"},{"name":5},{"name":"after the error"}]})",
        R"({"version":1,"pinned":[{"name":"ok"},"not an app"]})",
        R"({"version":1,"pinned":[[{"name":"nested"}]]})",
        R"({"version":1,"pinned":{"name":"not a list"}})",
        R"({"version":1,"undo":[{"name":"U","policy":"Running","extra":{"pinned":[1]}}],"hasUndo":true})",
        R"({"version":1,"other":{"pinned":[5]},"pinned":[]})",
        R"([{"pinned":[5]}])",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        TempDir dir;
        Preferences expected = config::Default();
        const std::string expectedError = errorText(config::decodePreferences(nlohmann::json::parse(text), expected));
        const std::string path = dir.write("config.json", text);
        const auto loaded = config::Load(path);
        const std::string err = errorText(loaded);
        const Preferences p = loaded.value_or(Preferences {});
        if (!expectedError.empty()) {
            EXPECT_EQ(err, "配置文件无法读取，原文件已保留：" + path + "：" + expectedError);
            continue;
        }
        EXPECT_EQ(err, "");
        // Load also settles the policies of pinned apps, so the same rule is applied to the
        // expected side before comparing. Undo gets no such step: Running must stay in both.
        for (auto& app : expected.Pinned)
            if (app.Policy != "always" && app.Policy != "running")
                app.Policy = "auto";
        EXPECT_EQ(p.Pinned, expected.Pinned);
        EXPECT_EQ(p.Undo, expected.Undo);
    }
}

// Neither a FIFO (which blocks a plain open for ever) nor an endless device nor a huge file may
// hang or exhaust the program; each is a read error that stops the start, the path untouched.
TEST(Load, RefusesAnythingButARegularFileOfSensibleSize)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> make;
        std::string error; // after "配置文件 <path> "
    };
    // The check follows links, so the one to /dev/zero is judged by the device behind it.
    const Case cases[] = {
        {"a FIFO", [](auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "不是普通文件"},
        {"a link to /dev/zero", [](auto& p) { std::filesystem::create_symlink("/dev/zero", p); }, "不是普通文件"},
        {"a directory", [](auto& p) { std::filesystem::create_directory(p); }, "是一个文件夹，应为文件"},
        {"a sparse file of 65 MiB",
         [](auto& p) {
             std::ofstream(p) << "{";
             // Extends the file without writing the bytes, so the test needs hardly any disk
             // space; 65u << 20 is 65 MiB, one over the limit.
             std::filesystem::resize_file(p, 65u << 20);
         },
         "超过 64 MiB，不像是配置文件"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("config.json");
        c.make(path);
        // symlink_status does not follow the link, so the link itself is compared before and after
        // the load, not the device it points to.
        const auto type = std::filesystem::symlink_status(path).type();
        const auto loaded = config::Load(path);
        EXPECT_EQ(errorText(loaded), "配置文件 " + path + " " + c.error);
        EXPECT_EQ(std::filesystem::symlink_status(path).type(), type);
    }
}

Preferences sample()
{
    Preferences p = config::Default();
    p.Pinned = {app("com.apple.Safari", "Safari", "/Applications/Safari.app"),
                app("", "Tom & Jerry <3>", "/Applications/T&J.app", "running")};
    p.Undo = {app("com.apple.Safari", "Safari", "/Applications/Safari.app")};
    p.HasUndo = true;
    p.MaxIcons = 7;
    // Given out of key order, to show that the writer sorts the keys.
    p.DockBackup = nlohmann::json {{"autohide-delay", 0.5}, {"autohide", false}, {"Z", "砚舟"}};
    // Needs the backup above: a record with the flag but no backup is refused on loading.
    p.DockPersistent = true;
    p.StripShortcut = "Super+Alt+K";
    return p;
}

TEST(Save, WritesTheFileFormByteForByte)
{
    TempDir dir;
    const std::string path = dir.file("data/config.json");
    ASSERT_EQ(errorText(config::Save(path, sample())), "");
    // The record's own keys keep a fixed order, version first, while the keys of dockBackup are
    // sorted by byte, so Z comes before autohide. The text ends at the brace, without a newline.
    EXPECT_EQ(TempDir::read(path),
              "{\n"
              "  \"version\": 1,\n"
              "  \"pinned\": [\n"
              "    {\n"
              "      \"id\": \"com.apple.Safari\",\n"
              "      \"name\": \"Safari\",\n"
              "      \"path\": \"/Applications/Safari.app\",\n"
              "      \"policy\": \"auto\"\n"
              "    },\n"
              "    {\n"
              "      \"id\": \"\",\n"
              "      \"name\": \"Tom \\u0026 Jerry \\u003c3\\u003e\",\n"
              "      \"path\": \"/Applications/T\\u0026J.app\",\n"
              "      \"policy\": \"running\"\n"
              "    }\n"
              "  ],\n"
              "  \"undo\": [\n"
              "    {\n"
              "      \"id\": \"com.apple.Safari\",\n"
              "      \"name\": \"Safari\",\n"
              "      \"path\": \"/Applications/Safari.app\",\n"
              "      \"policy\": \"auto\"\n"
              "    }\n"
              "  ],\n"
              "  \"hasUndo\": true,\n"
              "  \"maxIcons\": 7,\n"
              "  \"centered\": false,\n"
              "  \"showRunning\": true,\n"
              "  \"autoDedup\": true,\n"
              "  \"dockBackup\": {\n"
              "    \"Z\": \"砚舟\",\n"
              "    \"autohide\": false,\n"
              "    \"autohide-delay\": 0.5\n"
              "  },\n"
              "  \"dockPersistent\": true,\n"
              "  \"stripShortcut\": \"Super+Alt+K\"\n"
              "}");
    struct stat st { };
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask leaves out the file type bits. File and directory are for the owner alone: 0600
    // here and 0700 below.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(dir.file("data").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(entries(dir.file("data")), std::vector<std::string> {"config.json"});

    const auto loaded = config::Load(path);
    const std::string err = errorText(loaded);
    const Preferences back = loaded.value_or(Preferences {});
    EXPECT_EQ(err, "");
    EXPECT_EQ(config::encode(back, 2), config::encode(sample(), 2));
}

TEST(Save, LeavesOutEmptyUndoAndBackup)
{
    TempDir dir;
    Preferences p = config::Default();
    // The flag stands apart from the list: after an import into an empty list there is an undo
    // that restores nothing, so an empty undo list must not switch it off.
    p.HasUndo = true;
    p.DockBackup = nlohmann::json::object();
    ASSERT_EQ(errorText(config::Save(dir.file("config.json"), p)), "");
    // undo and dockBackup are left out when empty, but dockPersistent is written even when false.
    // Load reads a backup without that key as persistent, so leaving it out beside a backup would
    // turn a saved false into true.
    EXPECT_EQ(TempDir::read(dir.file("config.json")),
              "{\n  \"version\": 1,\n  \"pinned\": [],\n  \"hasUndo\": true,\n  \"maxIcons\": 5,\n"
              "  \"centered\": false,\n  \"showRunning\": true,\n  \"autoDedup\": true,\n"
              "  \"dockPersistent\": false,\n  \"stripShortcut\": \"CommandOrControl+Alt+,\"\n}");
    EXPECT_EQ(config::encode(p, -1),
              R"({"version":1,"pinned":[],"hasUndo":true,"maxIcons":5,"centered":false,"showRunning":true,)"
              R"("autoDedup":true,"dockPersistent":false,"stripShortcut":"CommandOrControl+Alt+,"})");
}

TEST(Save, FailuresLeaveTheOldFileAndNoTemporaryFile)
{
    TempDir dir;
    const std::string path = dir.write("config.json", "old");

    // A file where the directory should be: nothing can be created.
    dir.write("blocker", "x");
    EXPECT_NE(errorText(config::Save(dir.file("blocker/config.json"), sample())), "");

    // The target is a directory: everything succeeds up to the rename.
    std::filesystem::create_directories(dir.file("taken/config.json/inner"));
    EXPECT_NE(errorText(config::Save(dir.file("taken/config.json"), sample())), "");
    EXPECT_EQ(entries(dir.file("taken")), std::vector<std::string> {"config.json"});

    // A full disk, imitated by a file-size limit: the write fails halfway.
    std::signal(SIGXFSZ, SIG_IGN);
    // The limit holds for the whole process, so the old one is kept to be put back. With the
    // signal ignored, a write beyond the limit fails with EFBIG instead of ending the process.
    rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit tight = old;
    // Just the soft limit goes down, which the process may raise again without privileges as long
    // as the hard limit stays. 64 bytes is less than the encoded sample, so the write cannot
    // finish.
    tight.rlim_cur = 64;
    ::setrlimit(RLIMIT_FSIZE, &tight);
    // The result is kept as a text so that the limit is lifted before the checks, whose own output
    // could run into it.
    const auto err = errorText(config::Save(path, sample()));
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_NE(err.find("write"), std::string::npos) << err;
    EXPECT_EQ(TempDir::read(path), "old");
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string> {"blocker", "config.json", "taken"}));
}

TEST(Save, UnwritableDirectoryLeavesTheOldFile)
{
    // Root may create files whatever the directory's mode, so the save would succeed.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root; the size-limit case covers this";
    TempDir dir;
    const std::string path = dir.write("data/config.json", "old");
    ::chmod(dir.file("data").c_str(), 0500);
    // With mode 0500 no new file can be created in the directory, so the save cannot put its
    // temporary file beside the target.
    EXPECT_NE(errorText(config::Save(path, sample())), "");
    ::chmod(dir.file("data").c_str(), 0700);
    EXPECT_EQ(TempDir::read(path), "old");
    EXPECT_EQ(entries(dir.file("data")), std::vector<std::string> {"config.json"});
}

// Dotfile managers link config.json into a repository: the link stays and its target changes.
TEST(Save, WritesThroughASymlink)
{
    TempDir dir;
    const std::string target = dir.write("dotfiles/tolvane.json", "old");
    std::filesystem::create_directories(dir.file("data"));
    // A relative link is resolved from the directory that holds it, data, not from the working
    // directory. The link further down is absolute.
    std::filesystem::create_symlink("../dotfiles/tolvane.json", dir.file("data/config.json"));
    ASSERT_EQ(errorText(config::Save(dir.file("data/config.json"), sample())), "");
    // Renaming the temporary file onto the link's own path would replace the link by a regular
    // file, so the save must resolve the link first.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("data/config.json")));
    EXPECT_EQ(TempDir::read(target), config::encode(sample(), 2));
    EXPECT_EQ(entries(dir.file("dotfiles")), std::vector<std::string> {"tolvane.json"});

    // A link whose target does not exist yet gets it created.
    std::filesystem::create_symlink(dir.file("dotfiles/new.json"), dir.file("data/other.json"));
    ASSERT_EQ(errorText(config::Save(dir.file("data/other.json"), sample())), "");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("data/other.json")));
    EXPECT_EQ(TempDir::read(dir.file("dotfiles/new.json")), config::encode(sample(), 2));
}

// A save cut short by a kill leaves its temporary file; the next load or save removes such
// files, even one of a kill a moment ago, but never one still being written or of another name.
TEST(Save, StaleTemporaryFilesOfInterruptedSavesAreRemoved)
{
    for (const bool bySave : {false, true}) {
        SCOPED_TRACE(bySave ? "by a save" : "by a load");
        TempDir dir;
        dir.write("config.json", config::encode(sample(), 2));
        const auto aged = [&](const std::string& name) {
            const std::string p = dir.write(name, "partial");
            // The first entry is the access time, left alone; the second sets the modification
            // time 60 seconds back.
            const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 60, 0}};
            ::utimensat(AT_FDCWD, p.c_str(), times, 0);
            return p;
        };
        aged(".config-1234567890");
        aged(".config-7");
        // The lock marks a file still being written. flock ties it to this open file, so a
        // separate open of the same name finds it taken even within one process, just as from
        // another program.
        const int writing = ::open(aged(".config-555").c_str(), O_RDONLY);
        ASSERT_EQ(::flock(writing, LOCK_EX), 0);
        // Close to the pattern but not of it: a letter after the digits, no digits, no leading
        // dot, and another stem. They must stay although they are old.
        aged(".config-12a");
        aged(".config-");
        aged("config-123");
        aged(".other-123");
        // Recent but not locked: the lock of a killed writer goes with it, so a fresh modification
        // time must not protect the file.
        dir.write(".config-999", "cut short a moment ago");
        if (bySave)
            ASSERT_EQ(errorText(config::Save(dir.file("config.json"), sample())), "");
        else
            ASSERT_EQ(errorText(config::Load(dir.file("config.json"))), "");
        // Gone are 1234567890, 7 and 999; 555 stays because its lock is still held. The order is
        // by byte, with the dash of config-123 before the dot of config.json.
        EXPECT_EQ(entries(dir.path()),
                  (std::vector<std::string> {".config-", ".config-12a", ".config-555", ".other-123", "config-123",
                                             "config.json"}));
        ::close(writing);
    }
}

// Whatever is saved must load again: a file past the reader's limit is never written.
TEST(Save, RefusesAFileTheReaderWouldRefuse)
{
    TempDir dir;
    const std::string path = dir.write("config.json", "old");
    Preferences p = sample();
    // 65 MiB in one name takes the encoded text past the 64 MiB that Load accepts.
    p.Pinned[0].Name = std::string(65u << 20, 'x');
    EXPECT_EQ(errorText(config::Save(path, p)), "write " + path + ": File too large");
    EXPECT_EQ(TempDir::read(path), "old");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string> {"config.json"});
}

TEST(Key, UsesTheIdentifierElseTheCleanedPath)
{
    // Paths are cleaned as text; none of them has to exist. In a/../../b the first .. cancels a,
    // and the second has nothing left to remove and stays, giving ../b. At the root such a .. is
    // dropped, so /../X.app gives /X.app. An empty result becomes a dot.
    const std::vector<std::pair<App, std::string>> cases = {
        {app("com.x", "X", "/Applications/X.app"), "com.x"},
        {app("", "X", "/Applications/X.app/"), "/Applications/X.app"},
        {app("", "X", "/Applications//X.app"), "/Applications/X.app"},
        {app("", "X", "/Applications/./Y/../X.app"), "/Applications/X.app"},
        {app("", "X", "/../X.app"), "/X.app"},
        {app("", "X", "a/../../b"), "../b"},
        {app("", "X", "//"), "/"},
        {app("", "X", ""), "."},
        {app("", "X", "a/.."), "."},
    };
    for (const auto& [a, key] : cases)
        EXPECT_EQ(config::Key(a), key) << a.Path;
}

TEST(Merge, AppendsOnlyNewValidApps)
{
    const std::vector<App> existing = {app("", "Old", "/Applications/Old.app", "weird")};
    // In turn: no name, skipped; no path, skipped; the cleaned path equals Old's key, skipped;
    // com.a is added, its empty policy set to auto; the same identifier again, skipped; no
    // identifier, so the key is the path, which differs from com.a, and the app is added although
    // A has the same path.
    const std::vector<App> imported = {
        app("", "", "/Applications/NoName.app"),         app("", "NoPath", ""),
        app("", "Old again", "/Applications//Old.app/"), app("com.a", "A", "/Applications/A.app", ""),
        app("com.a", "A copy", "/Other/A.app"),          app("", "A by path", "/Applications/A.app", "running"),
    };
    const auto [merged, added] = config::Merge(existing, imported);
    EXPECT_EQ(added, 2);
    // The existing app is passed on untouched, even with the policy weird; new ones go to the end
    // in import order.
    EXPECT_EQ(merged,
              (std::vector<App> {app("", "Old", "/Applications/Old.app", "weird"),
                                 app("com.a", "A", "/Applications/A.app", "auto"),
                                 app("", "A by path", "/Applications/A.app", "running")}));
    EXPECT_EQ(existing.size(), 1u);
}

TEST(Import, KeepsAnUndoSnapshotOnlyWhenSomethingWasAdded)
{
    Preferences p = config::Default();
    p.Pinned = {app("com.a", "A", "/a")};
    EXPECT_EQ(config::Import(p, {app("com.b", "B", "/b")}), 1);
    EXPECT_TRUE(p.HasUndo);
    EXPECT_EQ(p.Undo, (std::vector<App> {app("com.a", "A", "/a")}));

    // com.b is already pinned and the other app has no name, so nothing is added. Replacing the
    // snapshot here would lose the way back to the list before the first import.
    EXPECT_EQ(config::Import(p, {app("com.b", "B", "/b"), app("", "", "/c")}), 0);
    EXPECT_TRUE(p.HasUndo);
    EXPECT_EQ(p.Undo, (std::vector<App> {app("com.a", "A", "/a")}));
    EXPECT_EQ(p.Pinned.size(), 2u);

    EXPECT_TRUE(config::UndoImport(p));
    EXPECT_EQ(p.Pinned, (std::vector<App> {app("com.a", "A", "/a")}));
    EXPECT_TRUE(p.Undo.empty());
    EXPECT_FALSE(p.HasUndo);
    // There is one step of undo: the first call used up the snapshot, so the second reports false
    // and must not empty the pinned list.
    EXPECT_FALSE(config::UndoImport(p));
    EXPECT_EQ(p.Pinned.size(), 1u);
}

} // namespace
