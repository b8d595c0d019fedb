// Opening or activating an entry's application, and the entries' icons.
#pragma once

#include <map>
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
    // Asked of the system once per location.
    QIcon icon(const AppEntry& entry);

private:
    const ControllerPlatform& platform_;
    EventSink emit_;
    std::map<std::string, QIcon> icons_;
};

} // namespace tabulo
