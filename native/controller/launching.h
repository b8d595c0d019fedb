// Opening or activating an entry's application, and the entries' icons.
#pragma once

#include <map>
#include <string>
#include <vector>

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
    // Starts another instance of the entry's application, with `files` where it takes them.
    void launchNew(const AppEntry& entry, const std::vector<std::string>& files = {});
    // Asked of the system once per location.
    QIcon icon(const AppEntry& entry);

private:
    // The entry's location, else what its id is registered under; empty (and reported) when neither is found.
    std::string target(const AppEntry& entry);

    const ControllerPlatform& platform_;
    EventSink emit_;
    std::map<std::string, QIcon> icons_;
};

} // namespace tabulo
