// Test main: one offscreen QApplication, the property-list Dock, and a scratch config folder so saved
// frames stay out of $HOME.
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The pages offer import and hiding only where a dock is found; the tests use the property-list
    // one whatever runs on the machine (CTest hands the discovered tests only the first variable of
    // the list the folder sets).
    if (qEnvironmentVariableIsEmpty("TABULO_DOCK"))
        qputenv("TABULO_DOCK", "plist");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
