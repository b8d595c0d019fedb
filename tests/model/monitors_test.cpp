// Which monitor the strip goes to, on layouts written as X geometries ("*" marks the primary).
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "native/model/monitors.h"

namespace tabulo {
namespace {

// "1920x1080+0+0,*1280x1024+1920+0": width x height + x + y, comma-separated.
std::vector<Monitor> monitors(const std::string& text)
{
    std::vector<Monitor> out;
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ',')) {
        Monitor m;
        if (!item.empty() && item.front() == '*') {
            m.primary = true;
            item.erase(0, 1);
        }
        char x = 0, plus1 = 0, plus2 = 0;
        std::stringstream in(item);
        in >> m.frame.width >> x >> m.frame.height >> plus1 >> m.frame.x >> plus2 >> m.frame.y;
        EXPECT_TRUE(in && x == 'x' && plus1 == '+' && plus2 == '+') << item;
        out.push_back(m);
    }
    return out;
}

TEST(StripMonitor, ThePrimaryElseTheTopLeftOneWhateverTheOrder)
{
    struct Case {
        const char* layout;
        std::optional<std::size_t> chosen;
    } cases[] = {
        {"", std::nullopt},
        {"1920x1080+0+0", 0},
        {"1920x1080+0+0,1280x1024+1920+0", 0},
        {"1280x1024+1920+0,1920x1080+0+0", 1}, // the list's order does not decide
        {"1920x1080+0+0,*1280x1024+1920+0", 1}, // a primary wins wherever it is
        {"*1920x1080+0+300,1280x1024+1920+0", 0},
        {"1920x1080+0+300,1280x1024+1920+0", 1}, // topmost first
        {"1280x1024+0+1080,1920x1080+0+0", 1}, // stacked
        {"1920x1080+0+0,1920x1080+0+0", 0}, // mirrored: the first
        {"800x600+0+0,1920x1080+0+0", 1}, // same corner: the larger
    };
    for (const auto& c : cases)
        EXPECT_EQ(stripMonitor(monitors(c.layout)), c.chosen) << c.layout;
}

TEST(StripMonitor, StaysOnTheSameMonitorAcrossChangesWithoutAPrimary)
{
    // The other monitor coming and going, or being listed first, never moves the strip.
    const auto before = monitors("1920x1080+0+0,1280x1024+1920+0");
    const auto after = monitors("1280x1024+1920+0,1920x1080+0+0");
    EXPECT_EQ(before[*stripMonitor(before)], after[*stripMonitor(after)]);
    const auto alone = monitors("1920x1080+0+0");
    EXPECT_EQ(before[*stripMonitor(before)], alone[*stripMonitor(alone)]);
}

} // namespace
} // namespace tabulo
