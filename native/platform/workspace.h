// The desktop as one value per change, and opening, icons and revealing of applications.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QIcon>

#include "base/result.h"
#include "native/model/desktop_state.h"
#include "native/model/workspace_changes.h"

namespace tabulo {

class WindowServer;
struct DesktopChange {
    DesktopValue state;
    std::vector<WorkspaceEvent> events;
};

class Workspace {
public:
    virtual ~Workspace() = default;

    // The desktop as last published (the first reading until then): never read again on demand.
    virtual DesktopValue state() = 0;
    // Called once per batch of changes with the new value and the notifications it makes, in
    // classify's order; `events` is empty when only what a card shows changed (a title, a state).
    virtual void setObserver(std::function<void(const DesktopChange&)> observer) = 0;
    // While on, titles that change are published as they change (a card shows them); while off
    // they come with the next other change.
    virtual void followTitles(bool on) { (void)on; }
    // Publishes at once what the next batch would (to the observer, as any batch), for an action
    // that must know the desktop as it is this moment (whose keyboard the strip takes).
    virtual void flush() { }
    // Brings the running application's top window forward; false when it has none.
    virtual bool activate(int32_t processIdentifier)
    {
        (void)processIdentifier;
        return false;
    }

    // Whether the application at `path` opens files handed to it: its desktop entry's Exec names
    // them; a program without an entry is handed them as arguments.
    virtual bool takesFiles(const std::string& path)
    {
        (void)path;
        return false;
    }

    // The location of the application registered under `identifier`; empty when none is, or
    // while the installed applications are still being read (see whenApplicationsKnown).
    virtual std::string pathForIdentifier(const std::string& identifier) = 0;
    // Runs `ready` on the main thread once the installed applications have been read; at once
    // when they have.
    virtual void whenApplicationsKnown(std::function<void()> ready) { ready(); }
    // Starts the application at `path` or brings its running instance to the front. `done` runs
    // later on the main thread with an empty text on success, otherwise the failure's description.
    virtual void openApplication(const std::string& path, std::function<void(base::Result<> opened)> done) = 0;
    // Starts another instance of the application at `path` whether or not one runs, handing it
    // `files` (local paths) as its desktop entry asks for them. `done` as for openApplication.
    virtual void startApplication(const std::string& path, const std::vector<std::string>& files,
                                  std::function<void(base::Result<> started)> done) = 0;
    // Never null: a generic application icon stands in when the file has none.
    virtual QIcon iconForFile(const std::string& path) = 0;
    virtual void selectFile(const std::string& path) = 0;
    // The window server that names windows as this workspace does, where only it can (a Wayland
    // compositor's list, whose ids are the reader's own); null: the display's own.
    virtual std::shared_ptr<WindowServer> windowServer() { return nullptr; }
};

class AppCatalog;
class Worker;

// The realisation for this desktop (X11 with desktop entries), matching windows against `catalog`
// (its own, read on `worker`, when null); `worker` must outlive it.
std::unique_ptr<Workspace> makeWorkspace(Worker* worker, std::shared_ptr<AppCatalog> catalog = nullptr);

} // namespace tabulo
