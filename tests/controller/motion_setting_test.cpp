// Reduce motion read from the desktop's animation switch, with and without its schema.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <gio/gio.h>

#include <gtest/gtest.h>

#include "native/platform/motion_setting.h"

namespace tabulo::testing {
namespace {

namespace fs = std::filesystem;

// A compiled schema folder holding the interface schema with the given keys.
class SchemaFolder {
public:
    // The keys are pasted into the XML as they are, so they must be valid schema markup. The
    // process id and the counter give each folder its own name, both within a run and between runs
    // at the same time.
    explicit SchemaFolder(const std::string& keys)
        : dir_(fs::temp_directory_path()
               / ("tolvane-schemas-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++)))
    {
        fs::create_directories(dir_);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the compiler reads it. The compiler picks up only files ending in
        // .gschema.xml.
        std::ofstream(dir_ / "org.gnome.desktop.interface.gschema.xml")
            << "<schemalist><schema id=\"org.gnome.desktop.interface\" path=\"/org/gnome/desktop/interface/\">" << keys
            << "</schema></schemalist>";
        const std::string command = "glib-compile-schemas " + dir_.string();
        // A failure is kept for compiled() because a fatal assertion cannot return from a
        // constructor; the tests assert it before using the folder.
        compiled_ = std::system(command.c_str()) == 0;
    }
    ~SchemaFolder() { fs::remove_all(dir_); }
    std::string path() const { return dir_.string(); }
    bool compiled() const { return compiled_; }

private:
    static inline int counter_ = 0;
    fs::path dir_;
    bool compiled_ = false;
};

// Settings changes are delivered through the default main context, which nothing else runs here.
// This dispatches what is pending without blocking and stops when nothing is left.
void settle()
{
    while (g_main_context_iteration(nullptr, FALSE)) { }
}

// The backend is chosen for the whole suite, before any settings object exists, because GIO picks
// its default backend once per process.
class MotionSettingTest : public ::testing::Test {
protected:
    // Values live in memory only: nothing of the user's desktop is read or written.
    static void SetUpTestSuite() { ::setenv("GSETTINGS_BACKEND", "memory", 1); }
};

TEST_F(MotionSettingTest, NeverReducedWhereNothingCanBeRead)
{
    // The folder exists but holds no compiled schemas, which is a different case from the schema
    // lacking one key below.
    const fs::path empty = fs::temp_directory_path() / ("tolvane-no-schemas-" + std::to_string(::getpid()));
    fs::create_directories(empty);
    EXPECT_FALSE(makeMotionSetting(empty.string())->reduceMotion()) << "no schema at all";
    fs::remove_all(empty);

    // GSettings aborts the program when asked for a key its schema lacks, so the key has to be
    // looked for before it is read.
    SchemaFolder withoutKey("<key name=\"clock-format\" type=\"s\"><default>'24h'</default></key>");
    ASSERT_TRUE(withoutKey.compiled());
    EXPECT_FALSE(makeMotionSetting(withoutKey.path())->reduceMotion()) << "schema without the key";
}

TEST_F(MotionSettingTest, FollowsTheAnimationSwitch)
{
    // The switch has the opposite sense: animations default to true, so motion starts out not
    // reduced.
    SchemaFolder folder("<key name=\"enable-animations\" type=\"b\"><default>true</default></key>");
    ASSERT_TRUE(folder.compiled());
    auto motion = makeMotionSetting(folder.path());
    EXPECT_FALSE(motion->reduceMotion());
    int notices = 0;
    motion->setObserver([&] { ++notices; });

    // A second, independent settings object plays the desktop's part. The null backend means the
    // default one, so a value written here reaches the object under test.
    GSettingsSchemaSource* source =
        g_settings_schema_source_new_from_directory(folder.path().c_str(), nullptr, FALSE, nullptr);
    ASSERT_NE(source, nullptr);
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", FALSE);
    GSettings* desktop = g_settings_new_full(schema, nullptr, nullptr);
    g_settings_set_boolean(desktop, "enable-animations", FALSE);
    settle();
    EXPECT_TRUE(motion->reduceMotion());
    // At least one, since the test does not fix how many notices a single write may cause.
    EXPECT_GE(notices, 1);

    g_settings_set_boolean(desktop, "enable-animations", TRUE);
    settle();
    EXPECT_FALSE(motion->reduceMotion());

    g_object_unref(desktop);
    g_settings_schema_unref(schema);
    g_settings_schema_source_unref(source);
}

} // namespace
} // namespace tabulo::testing
