// Where the status item's saved place is kept and how much of it is believed.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "native/platform/status_item.h"

namespace tabulo {
namespace {
namespace fs = std::filesystem;

// Checks how a saved right inset is read from a settings file and how a status item applies it to
// its x position. Each Scratch makes its own temporary directory and deletes it with its contents
// on destruction, so a path from write is good only while that object lives. The second test
// points both environment variables at such directories before it makes the item.
class Scratch {
public:
    Scratch()
    {
        char path[] = "/tmp/tabulo-status-item.XXXXXX";
        dir = mkdtemp(path);
    }
    ~Scratch() { fs::remove_all(dir); }
    std::string write(const std::string& name, const std::string& text)
    {
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the path is returned. Binary mode keeps the CRLF case as written.
        std::ofstream(dir + "/" + name, std::ios::binary) << text;
        return dir + "/" + name;
    }
    std::string dir;
};

TEST(SavedRightInset, ReadsItsOwnGroupAndKeepsTheNumberOnTheScreen)
{
    Scratch s;
    const struct {
        const char* text;
        std::optional<double> inset;
    } cases[] = {
        {"[TabuloManager]\nrightInset=12\n", 12},
        {"[General]\nrightInset=5\n[TabuloManager]\r\nrightInset=7.5\r\n", 7.5},
        {"[Other]\nrightInset=5\n", std::nullopt},
        {"[TabuloManager]\nrightInset=-30\n", 0},
        {"[TabuloManager]\nrightInset=1e300\n", maxRightInset},
        {"[TabuloManager]\nrightInset=nan\n", std::nullopt},
        {"[TabuloManager]\nrightInset=12px\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(savedRightInset(s.write("StatusItems.conf", c.text), "TabuloManager"), c.inset) << c.text;

    EXPECT_EQ(savedRightInset(s.dir + "/missing.conf", "TabuloManager"), std::nullopt);
    // The first 29 bytes alone would read as 3; only the padding takes the file over the size
    // limit.
    const std::string big = "[TabuloManager]\nrightInset=3\n" + std::string(maxStatusItemsBytes, '#');
    EXPECT_EQ(savedRightInset(s.write("big.conf", big), "TabuloManager"), std::nullopt);
    // A FIFO in its place is not waited on.
    const std::string fifo = s.dir + "/fifo.conf";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(savedRightInset(fifo, "TabuloManager"), std::nullopt);
}

TEST(StatusItem, KeepsItsPlaceWithThePreferencesAndWritesNothingElsewhere)
{
    Scratch data, config;
    data.write("StatusItems.conf", "[TabuloManager]\nrightInset=40\n");
    const std::string oldData = getenv("TABULO_DATA_DIR") ? getenv("TABULO_DATA_DIR") : "";
    const std::string oldConfig = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
    setenv("TABULO_DATA_DIR", data.dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.dir.c_str(), 1);
    {
        // The inner scope destroys the item before the directories are checked, so anything
        // written on destruction would be seen too.
        StatusItem item(100);
        item.setAutosaveName("TabuloManager");
        item.setAutosaveName("Unsaved");
        QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_NE(screen, nullptr);
        // QRect::right() is left + width - 1, hence the + 1: a 1920-wide screen at 0 gives 1820
        // here and 1780 with the saved 40.
        EXPECT_EQ(item.x(), screen->geometry().right() + 1 - 100);
        item.setAutosaveName("TabuloManager");
        EXPECT_EQ(item.x(), screen->geometry().right() + 1 - 100 - 40);
    }
    EXPECT_TRUE(fs::is_empty(config.dir));
    EXPECT_EQ(std::distance(fs::directory_iterator(data.dir), fs::directory_iterator()), 1);
    setenv("TABULO_DATA_DIR", oldData.c_str(), 1);
    setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
}

} // namespace
} // namespace tabulo
