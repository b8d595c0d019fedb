// Opening or activating an entry's application, and the entries' icons.
#pragma once

#include <functional>
#include <map>
#include <memory>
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
    // Asked of the system once per location, until forgotten.
    QIcon icon(const AppEntry& entry);
    // After the installed applications (or their icons) changed.
    void forgetIcons();

private:
    // Runs `then` with the entry's location, else what its id is registered under once the
    // installed applications are known; reports it when neither is found.
    void resolve(const AppEntry& entry, std::function<void(const std::string& target)> then);
    void found(const AppEntry& entry, const std::string& target,
               const std::function<void(const std::string& target)>& then);

    const ControllerPlatform& platform_;
    EventSink emit_;
    std::map<std::string, QIcon> icons_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace tabulo
