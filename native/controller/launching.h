// Opening or activating an entry's application, and the entries' icons.
#pragma once

#include <map>
#include <memory>
#include <string>

#include <QIcon>

#include "native/controller/event_sink.h"
#include "native/model/app_entry.h"

namespace tabulo {

struct ControllerPlatform;

class Launcher {
public:
    Launcher(const ControllerPlatform& platform, EventSink emit);

    // Opens the entry's location, else what its id is registered under; reports what cannot be found or opened.
    void launch(const AppEntry& entry);
    // Asked of the system once per location, until forgotten.
    QIcon icon(const AppEntry& entry);
    // After the installed applications (or their icons) changed.
    void forgetIcons();

private:
    void open(const AppEntry& entry, const std::string& target);

    const ControllerPlatform& platform_;
    EventSink emit_;
    std::map<std::string, QIcon> icons_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace tabulo
