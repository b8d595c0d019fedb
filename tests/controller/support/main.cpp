// Test entry point: one QApplication for the widget tests, and a sandboxed set of desktop entries.
#include <cstdlib>
#include <string>

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Desktop entries come from the fixtures only, never from the machine.
    setenv("XDG_DATA_DIRS", TABULO_TEST_DATA, 1);
    setenv("XDG_DATA_HOME", TABULO_TEST_DATA "/empty-home", 1);
    // Saved window positions and Dock preferences land in a scratch home, never the user's.
    char home[] = "/tmp/tabulo-controller-tests.XXXXXX";
    if (mkdtemp(home)) {
        setenv("HOME", home, 1);
        setenv("XDG_CONFIG_HOME", (std::string(home) + "/.config").c_str(), 1);
    }
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
