// The helper programs of the end-to-end runs take one command per line on stdin and answer each
// on stdout, so a script can wait for its change to have happened.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>

#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QSocketNotifier>

namespace e2e {

// Calls `handle` with each non-empty line; its answer is printed and flushed. Quits the
// application when stdin closes. The returned notifier must live as long as the loop.
inline std::unique_ptr<QSocketNotifier> answerCommands(std::function<QByteArray(const QByteArray& command)> handle)
{
    auto input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(input.get(), &QSocketNotifier::activated, [handle = std::move(handle)] {
        char chunk[256];
        const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            QCoreApplication::quit();
            return;
        }
        for (const QByteArray& line : QByteArray(chunk, int(n)).split('\n')) {
            const QByteArray command = line.trimmed();
            if (command.isEmpty())
                continue;
            const QByteArray reply = handle(command);
            std::printf("%s\n", reply.constData());
            std::fflush(stdout);
        }
    });
    return input;
}

} // namespace e2e
