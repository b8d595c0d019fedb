// The Qt/X11 shell's pieces: run-on-main-and-wait, dialogs, accelerators, the autostart entry
// and the single-instance hand-over.
#include <atomic>
#include <filesystem>
#include <thread>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "host/shell/accelerator.h"
#include "host/shell/autostart.h"
#include "host/shell/main_queue.h"
#include "host/shell/message_box.h"
#include "host/shell/single_instance.h"
#include "tests/config/support/temp_dir.h"

namespace {

// Spins the event loop until `done` or a generous limit.
template <class F> bool spinUntil(F done, int limitMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

} // namespace

TEST(MainQueue, RunsBackgroundWorkOnTheMainThreadAndWaits)
{
    host::MainQueue queue;
    const auto mainId = std::this_thread::get_id();
    std::atomic<bool> finished = false;
    std::thread::id ranOn;
    bool accepted = false;
    std::thread worker([&] {
        accepted = queue.runAndWait([&] { ranOn = std::this_thread::get_id(); });
        finished = true;
    });
    ASSERT_TRUE(spinUntil([&] { return finished.load(); }));
    worker.join();
    EXPECT_TRUE(accepted);
    EXPECT_EQ(ranOn, mainId);

    bool direct = false;
    EXPECT_TRUE(queue.runAndWait([&] { direct = true; })) << "on the main thread it runs at once";
    EXPECT_TRUE(direct);
}

TEST(MainQueue, ClosingReleasesWaitersWithoutRunningTheirWork)
{
    host::MainQueue queue;
    std::atomic<int> ran = 0;
    std::atomic<int> refused = 0;
    std::vector<std::thread> workers;
    for (int i = 0; i < 3; ++i)
        workers.emplace_back([&] {
            if (!queue.runAndWait([&] { ++ran; }))
                ++refused;
        });
    // The loop is not spun: the work stays queued until close releases it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    queue.close();
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(refused.load(), 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(ran.load(), 0);

    std::thread late([&] { EXPECT_FALSE(queue.runAndWait([&] { ++ran; })); });
    late.join();
    EXPECT_EQ(ran.load(), 0);
}

TEST(MessageBox, ButtonsKeepTheirOrderAndTheCancelButtonAnswersEscape)
{
    host::MessageDialog dialog{"warning", "退出砚舟？", "退出砚舟？", "细节", {"取消", "保持隐藏并退出"}, 0, 0};
    auto box = host::buildMessageBox(dialog);
    EXPECT_EQ(box->windowTitle(), "退出砚舟？");
    EXPECT_EQ(box->text(), "退出砚舟？");
    EXPECT_EQ(box->informativeText(), "细节");
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    ASSERT_TRUE(box->defaultButton());
    EXPECT_EQ(box->defaultButton()->text(), "取消");
    ASSERT_TRUE(box->escapeButton());
    EXPECT_EQ(box->escapeButton()->text(), "取消");

    // Buttons left to right as given.
    box->show();
    QCoreApplication::processEvents();
    auto buttons = box->findChildren<QPushButton*>();
    std::sort(buttons.begin(), buttons.end(),
              [](QPushButton* a, QPushButton* b) { return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x(); });
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), "取消");
    EXPECT_EQ(buttons[1]->text(), "保持隐藏并退出");
    box->hide();

    struct Case {
        const char* name;
        std::function<void(QMessageBox&)> act;
        int expected;
    };
    const std::vector<Case> cases = {
        {"second button",
         [](QMessageBox& b) {
             for (QAbstractButton* button : b.buttons())
                 if (button->text() == "保持隐藏并退出")
                     button->click();
         },
         1},
        {"escape", [](QMessageBox& b) { b.reject(); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto modal = host::buildMessageBox(dialog);
        QTimer::singleShot(0, modal.get(), [&] { c.act(*modal); });
        EXPECT_EQ(host::runMessageBox(*modal, dialog), c.expected);
    }

    host::MessageDialog error{"error", "砚舟无法启动", "坏了", "", {}, 0, 0};
    auto single = host::buildMessageBox(error);
    EXPECT_EQ(single->icon(), QMessageBox::Critical);
    EXPECT_EQ(single->buttons().size(), 1);
    QTimer::singleShot(0, single.get(), [&] { single->accept(); });
    EXPECT_EQ(host::runMessageBox(*single, error), 0);
}

TEST(Accelerator, OriginalTextsMapToControl)
{
    const std::vector<std::pair<std::string, std::optional<QKeyCombination>>> cases = {
        {"CommandOrControl+Alt+Space", QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_Space)},
        {"CommandOrControl+,", QKeyCombination(Qt::ControlModifier, Qt::Key_Comma)},
        {"Shift+Cmd+Q", QKeyCombination(Qt::ShiftModifier | Qt::ControlModifier, Qt::Key_Q)},
        {"Hyper+Space", std::nullopt},
        {"Ctrl+", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(host::parseAccelerator(text), expected) << text;
}

TEST(Autostart, ExecValueIsQuotedByTheDesktopEntryRules)
{
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"/opt/Tolvane.app/Contents/MacOS/tabulo", "/opt/Tolvane.app/Contents/MacOS/tabulo"},
        {"/home/u/My Apps/tabulo", "\"/home/u/My Apps/tabulo\""},
        {"/a/$x`y\"z/tabulo", R"("/a/\\$x\\`y\\"z/tabulo")"},
        {"/a\\b/tabulo", R"("/a\\\\b/tabulo")"},
        {"/100%/tabulo", "/100%%/tabulo"},
        {"/line\nbreak", std::nullopt},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(host::desktopExecValue(path), expected) << path;
}

TEST(Autostart, EnableWritesTheEntryAndDisableRemovesIt)
{
    TempDir dir;
    host::Autostart autostart(dir.file("autostart"), "/opt/My Apps/Tolvane.app/Contents/MacOS/tabulo");
    EXPECT_FALSE(autostart.enabled());
    EXPECT_EQ(autostart.setEnabled(false), "") << "disabling an absent entry succeeds";

    ASSERT_EQ(autostart.setEnabled(true), "");
    EXPECT_TRUE(autostart.enabled());
    EXPECT_EQ(TempDir::read(dir.file("autostart/tolvane.desktop")),
              "[Desktop Entry]\nType=Application\nName=砚舟\nName[en]=Tolvane\n"
              "Exec=\"/opt/My Apps/Tolvane.app/Contents/MacOS/tabulo\"\nTerminal=false\n"
              "X-GNOME-Autostart-enabled=true\n");

    dir.write("autostart/tolvane.desktop", "[Desktop Entry]\nExec=x\nHidden=true\n");
    EXPECT_FALSE(autostart.enabled()) << "an entry switched off elsewhere does not count";

    ASSERT_EQ(autostart.setEnabled(false), "");
    EXPECT_FALSE(std::filesystem::exists(dir.file("autostart/tolvane.desktop")));

    dir.write("blocked", "a file where the folder should be");
    host::Autostart blocked(dir.file("blocked/autostart"), "/opt/tabulo");
    EXPECT_NE(blocked.setEnabled(true), "");
}

TEST(SingleInstance, ALaterLaunchHandsOverItsArgumentsAndYields)
{
    TempDir dir;
    host::SingleInstance first(dir.file("run"));
    std::vector<std::vector<std::string>> received;
    std::vector<std::string> dirs;
    first.setHandler([&](const std::vector<std::string>& args, const std::string& cwd) {
        received.push_back(args);
        dirs.push_back(cwd);
    });
    ASSERT_TRUE(first.acquire({}, "/"));
    EXPECT_EQ(std::filesystem::status(dir.file("run")).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    host::SingleInstance second(dir.file("run"));
    EXPECT_FALSE(second.acquire({"--hide-dock", "名字 with space"}, "/home/u"));
    ASSERT_TRUE(spinUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received[0], (std::vector<std::string>{"--hide-dock", "名字 with space"}));
    EXPECT_EQ(dirs[0], "/home/u");
}

TEST(SingleInstance, ALockLeftByAGoneProcessIsTakenOver)
{
    TempDir dir;
    std::filesystem::create_directories(dir.file("run"));
    std::filesystem::permissions(dir.file("run"), std::filesystem::perms::owner_all);
    // QLockFile's own format: pid, application name, host name.
    dir.write("run/tolvane.lock", "999999999\nhost_tests\n" + QSysInfo::machineHostName().toStdString() + "\n");
    dir.write("run/tolvane.sock", "");
    host::SingleInstance instance(dir.file("run"));
    EXPECT_TRUE(instance.acquire({}, "/"));
}
