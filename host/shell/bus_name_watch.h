// Whether a name on the session bus has an owner, known without the main thread waiting on the bus.
#pragma once

#include <functional>
#include <optional>

#include <QDBusConnection>
#include <QObject>
#include <QString>

class QDBusServiceWatcher;

namespace host {

// Asks once without waiting for the answer, then follows the bus's owner-change signals; a bus
// that never answers leaves the answer unknown and costs nothing.
class BusNameWatch : public QObject {
public:
    // `changed` runs on this object's thread each time the answer changes (the first answer
    // included). Without a connected bus the answer is "no owner" at once, and never changes.
    BusNameWatch(const QDBusConnection& bus, const QString& name, std::function<void(bool owned)> changed,
                 QObject* parent = nullptr);

    // None until the bus has answered.
    std::optional<bool> owned() const { return owned_; }

private:
    void set(bool owned);

    std::function<void(bool)> changed_;
    std::optional<bool> owned_;
    QDBusServiceWatcher* watcher_ = nullptr;
};

} // namespace host
