// The Dock restart: which processes get SIGTERM, and the outcomes "killall Dock" would report.
#include <csignal>
#include <filesystem>
#include <map>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "native/dock/dock_restarter.h"
#include "support/dock_fakes.h"

// POSIX leaves the declaration of this variable to the program; it hands the test's environment to
// the spawned process.
extern char** environ;

namespace tabulo::dock {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;
using testing::writeText;

// Replaces both the process table and the kill call, so refusals and foreign owners can be tried
// without real processes.
TEST(SignalRestarter, OutcomesOverAProcessTable)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> comms; // pid -> process name
        std::map<pid_t, int> refusals; // pid -> errno of its kill
        std::map<std::string, uid_t> others; // pid -> real user, when not this user
        // The exit status killall would give: 1 only if a Dock of this user was refused and none
        // was signalled successfully.
        int status;
        std::vector<pid_t> signalled;
    };
    // Names must match exactly, so "Docker" and "dock" don't count, and "self" is not a pid. With
    // pids 20 and 21, a refusal by 20 alone still gives 0, because 21 took the signal. A process
    // that has already gone counts as ended.
    const Case cases[] = {
        {"no Dock runs", {{"10", "Finder"}, {"11", "Docker"}, {"12", "dock"}}, {}, {}, 0, {}},
        {"a Dock among others", {{"10", "Finder"}, {"20", "Dock"}, {"self", "Dock"}}, {}, {}, 0, {20}},
        {"two Docks", {{"20", "Dock"}, {"21", "Dock"}}, {}, {}, 0, {20, 21}},
        {"the only Dock refuses", {{"20", "Dock"}}, {{20, EPERM}}, {}, 1, {20}},
        {"one of two refuses", {{"20", "Dock"}, {"21", "Dock"}}, {{20, EPERM}}, {}, 0, {20, 21}},
        {"the Dock ended meanwhile", {{"20", "Dock"}}, {{20, ESRCH}}, {}, 0, {20}},
        // Another user's process of that name is neither signalled nor a Dock left running.
        {"only another user's Dock", {{"30", "Dock"}}, {{30, EPERM}}, {{"30", 4242}}, 0, {}},
        {"ours and another user's", {{"20", "Dock"}, {"30", "Dock"}}, {{30, EPERM}}, {{"30", 4242}}, 0, {20}},
        {"a process whose owner cannot be read", {{"40", "Dock"}}, {}, {{"40", uid_t(-1)}}, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir table;
        for (const auto& [pid, comm] : c.comms) {
            writeText(table / (pid + "/comm"), comm + "\n");
            auto other = c.others.find(pid);
            // The marker value leaves the status file out, so the owner can't be read and the
            // process must be left alone.
            if (other != c.others.end() && other->second == uid_t(-1))
                continue;
            // 4000 plays the current user and is also handed to the restarter below; 4242 is
            // somebody else.
            const uid_t user = other != c.others.end() ? other->second : 4000;
            const std::string id = std::to_string(user);
            // The Uid line holds the real, effective, saved and filesystem user in that order; the
            // real one is what the cases describe.
            writeText(table / (pid + "/status"),
                      "Name:\t" + comm + "\nUmask:\t0022\nState:\tS (sleeping)\nUid:\t" + id + "\t" + id + "\t" + id
                          + "\t" + id + "\n");
        }
        std::vector<pid_t> sent;
        SignalRestarter restarter(
            table.path(),
            [&](pid_t pid, int signal) {
                EXPECT_EQ(signal, SIGTERM);
                // Recorded before any refusal, so the expected list holds the processes that were
                // tried, not just those that accepted.
                sent.push_back(pid);
                if (auto refused = c.refusals.find(pid); refused != c.refusals.end()) {
                    // Follows the contract of kill: -1 with the reason in errno, which tells a
                    // refusal from a process that has ended.
                    errno = refused->second;
                    return -1;
                }
                return 0;
            },
            4000);
        auto status = restarter.restart();
        ASSERT_TRUE(status) << status.error().description;
        EXPECT_EQ(*status, c.status);
        // A directory is listed in no particular order, so the pids are sorted before comparing.
        std::sort(sent.begin(), sent.end());
        EXPECT_EQ(sent, c.signalled);
    }
}

TEST(SignalRestarter, AnUnreadableProcessTableIsTheRestartsOwnError)
{
    // Without a process table nobody can tell whether a Dock runs, so this must be an error and
    // not the 0 that stands for "no Dock runs".
    SignalRestarter restarter("/nonexistent/proc", [](pid_t, int) { return 0; });
    auto status = restarter.restart();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().description, "无法读取进程列表：No such file or directory");
}

TEST(SignalRestarter, EndsARealProcessNamedDock)
{
    ScratchDir dir;
    const std::string dock = dir / "Dock";
    // Linux names a process after the file it executes, so a copy of sleep called Dock is enough
    // to be found.
    fs::copy_file("/bin/sleep", dock);
    fs::permissions(dock, fs::perms::owner_all);
    char arg0[] = "Dock";
    char arg1[] = "30";
    char* argv[] = {arg0, arg1, nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, dock.c_str(), nullptr, nullptr, argv, environ), 0);
    // The name is the program's once exec has happened.
    for (int i = 0; i < 200 && testing::readText("/proc/" + std::to_string(pid) + "/comm") != "Dock\n"; ++i)
        ::usleep(5000);

    // Without arguments the restarter works on the real process table and sends real signals.
    auto status = SignalRestarter().restart();

    ASSERT_TRUE(status) << status.error().description;
    EXPECT_EQ(*status, 0);
    int wait = 0;
    // Waits for the end and reaps the child. Had the signal missed it, sleep would finish after 30
    // seconds with a normal exit, and the next check would fail rather than the test hang.
    ASSERT_EQ(::waitpid(pid, &wait, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(wait) && WTERMSIG(wait) == SIGTERM);
}

} // namespace
} // namespace tabulo::dock
