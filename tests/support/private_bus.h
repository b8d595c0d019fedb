// A session bus daemon of the test's own; freezing it stands for a bus that stopped answering.
#pragma once

#include <csignal>

#include <sys/types.h>

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace tabulo::testing {

class PrivateBus {
public:
    PrivateBus() = default;
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    ~PrivateBus() { stop(); }

    static bool installed() { return !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty(); }

    // The new bus's address; empty when it did not start within 10 s.
    QByteArray start()
    {
        daemon_.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--nopidfile", "--print-address"});
        if (!daemon_.waitForReadyRead(10'000))
            return {};
        return daemon_.readLine().trimmed();
    }
    bool freeze() { return signal(SIGSTOP); }
    bool thaw() { return signal(SIGCONT); }
    void stop()
    {
        if (daemon_.state() == QProcess::NotRunning)
            return;
        thaw();
        daemon_.kill();
        daemon_.waitForFinished();
    }

private:
    bool signal(int number) { return daemon_.processId() > 0 && ::kill(pid_t(daemon_.processId()), number) == 0; }

    QProcess daemon_;
};

} // namespace tabulo::testing
