// The running applications, their notifications, and opening, icons and revealing of applications.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QIcon>

#include "base/result.h"
#include "native/model/running_app.h"
#include "native/model/workspace_changes.h"

namespace tabulo {

class Workspace {
public:
    virtual ~Workspace() = default;

    // In the system's order (launch order here), own process included.
    virtual std::vector<RunningApp> runningApplications() = 0;
    // The process of the active application; 0 when none is known.
    virtual int32_t activeProcess() = 0;
    // A burst of changes arrives as one batch of calls, one per kind of change, in classify's order.
    virtual void setObserver(std::function<void(WorkspaceEvent)> observer) = 0;
    // The windows the running application with this process identifier counts, front-most first;
    // none when this workspace cannot tell (its caller then goes by the process).
    virtual std::optional<std::vector<uint32_t>> windowsOf(int32_t processIdentifier)
    {
        (void)processIdentifier;
        return std::nullopt;
    }

    // The processes whose windows the running application with this process identifier counts;
    // just that one when this workspace cannot tell.
    virtual std::vector<int32_t> processesOf(int32_t processIdentifier) { return {processIdentifier}; }
    // Brings the running application's top window forward; false when it has none.
    virtual bool activate(int32_t processIdentifier)
    {
        (void)processIdentifier;
        return false;
    }

    // Whether a window of the application asks for attention and has not been activated since.
    virtual bool wantsAttention(int32_t processIdentifier)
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
    // Called on the main thread after the installed applications changed (their icons may have too).
    virtual void setApplicationsObserver(std::function<void()> changed) { (void)changed; }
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
};

class AppCatalog;
class Worker;

// The realisation for this desktop (X11 with desktop entries), matching windows against `catalog`
// (its own, read on `worker`, when null); `worker` must outlive it.
std::unique_ptr<Workspace> makeWorkspace(Worker* worker, std::shared_ptr<AppCatalog> catalog = nullptr);

} // namespace tabulo
