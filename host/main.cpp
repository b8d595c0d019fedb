// tabulo: process start, single instance, shell handlers and the main loop.
#include "base/i18n.h"
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

#include <QDir>
#include <QGuiApplication>

#include "host/acceptance.h"
#include "host/bridge.h"
#include "host/desktop.h"
#include "host/shell/qt_shell.h"
#include "host/shell/session_bus.h"

namespace {

// $HOME first, then the password database.
base::Result<std::string> userHomeDir()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    std::vector<char> buf(16384);
    struct passwd pw { };
    struct passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir && *found->pw_dir)
        return found->pw_dir;
    return base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "无法确定用户主目录：$HOME 未设置")));
}

} // namespace

int main(int argc, char** argv)
{
    // Before any thread starts: the check reads and may change the environment.
    host::startSessionBusCheck();
    const base::Result<std::string> home = userHomeDir();
    if (!home) {
        std::cerr << home.error().description << std::endl;
        return 1;
    }
    const char* dataEnv = std::getenv("TABULO_DATA_DIR");
    const std::string dataDir = dataEnv && *dataEnv ? dataEnv : *home + "/Library/Application Support/Tabulo";
    // Taken before the application object strips the options it knows.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);

    // Menus and task bars match windows to the desktop entry by its name and by WM_CLASS, whose
    // instance part the X11 platform takes from "-name".
    static char nameOption[] = "-name";
    static char appId[] = TABULO_APP_ID;
    std::vector<char*> qtArgv(argv, argv + argc);
    if (argc > 0)
        qtArgv.insert(qtArgv.begin() + 1, {nameOption, appId});
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtArgv.size()) - 1;

    host::QtShell shell(qtArgc, qtArgv.data());
    shell.setApplicationName("砚舟");
    QGuiApplication::setDesktopFileName(QStringLiteral(TABULO_APP_ID));
    shell.setActivationPolicy("accessory");
    // A lock that could not be had fails the start; one held elsewhere ends this launch.
    const base::Result<bool> locked = shell.requestSingleInstanceLock(args, QDir::currentPath().toStdString());
    if (locked && !*locked)
        return 0;

    const char* qaEnv = std::getenv("TABULO_QA_DIR");
    host::Desktop desktop(shell, dataDir + "/config.json", qaEnv ? qaEnv : "");
    desktop.loadNative = [&shell, &desktop]() -> base::Result<host::Invoke> {
        auto bridge = host::loadBridge();
        if (!bridge)
            return std::unexpected(bridge.error());
        bridge->onMain = [&shell](const std::function<void()>& work) { return shell.runOnMainAndWait(work); };
        desktop.nativeIfChanged = [b = *bridge](const std::string& command, std::string& lastText) {
            return b.invokeIfChanged(command, lastText);
        };
        return
            [b = *bridge](const std::string& command, const nlohmann::ordered_json& a) { return b.invoke(command, a); };
    };
    desktop.acceptanceRun = [](host::Desktop& d) { host::runQA(d); };

    shell.setHandlers({
        .ready = [&] { locked ? desktop.ready(args) : desktop.fatal(locked.error().description); },
        .secondInstance = [&](const std::vector<std::string>& a, const std::string&) { desktop.secondInstance(a); },
        .activate = [&](bool hasVisibleWindows) { desktop.activate(hasVisibleWindows); },
        .beforeQuit = [&] { desktop.beforeQuit(); },
        .willQuit = [&] { desktop.willQuit(); },
    });
    // The strip's first window reaches the session bus; only a bus that answered is used. Half a
    // second from start is ample for a bus on this machine and short beside a start that hangs.
    host::settleSessionBus(std::chrono::milliseconds(500));
    if (const base::Result<> ran = shell.run(); !ran) {
        std::cerr << ran.error().description << std::endl;
        return 1;
    }
    return 0;
}
