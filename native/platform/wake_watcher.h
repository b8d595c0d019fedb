// Tells when the machine wakes from sleep (logind's PrepareForSleep(false) on the system bus).
#pragma once

#include <functional>

#include <QObject>

namespace tabulo {

class WakeWatcher final : public QObject {
    Q_OBJECT
public:
    explicit WakeWatcher(std::function<void()> woke);

private Q_SLOTS:
    void prepareForSleep(bool sleeping);

private:
    std::function<void()> woke_;
};

} // namespace tabulo
